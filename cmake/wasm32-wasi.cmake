# WebAssembly for the JavaScript package (js/), with Debian's clang 14 for
# wasm32-wasi (wasi-libc, libc++-14-dev-wasm32, libclang-rt-14-dev-wasm32,
# lld-14) and binaryen's wasm-opt:
#   cmake -S . -B build-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
# CMake has no WASI platform of its own: a generic system will do, for the
# library alone.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
