#!/usr/bin/env bash
# npm pack of the staged package: the tarball holds the code, the
# declarations and both modules and nothing else; it installs into an empty
# project, where the node example of each README runs as it stands and
# prints what its comments say.
#   pack_test.sh PACKAGE README...
set -euo pipefail
package=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
tarball=$(npm pack --silent --pack-destination "$work" "$package" | tail -n 1)
tar -tzf "$tarball" | sort > contents
printf 'package/%s\n' LICENSE README.md core.js index.d.ts index.js morvek-scalar.wasm morvek.wasm package.json |
  sort | diff - contents
mkdir app && cd app
printf '{"name": "app", "private": true, "type": "module"}\n' > package.json
npm install --silent --offline --no-audit --no-fund "../$tarball"
for readme in "$@"; do
  awk '/^<!-- node example -->$/ { want = 1; next }
       want && /^```/ { if (inside) exit; inside = 1; next }
       inside { print }' "$readme" > example.mjs
  grep -q 'from "morvek"' example.mjs || { echo "no node example in $readme"; exit 1; }
  sed -n 's|^console\.log(.*); // \(.*\)$|\1|p' example.mjs > want.txt
  node example.mjs > got.txt
  diff want.txt got.txt || { echo "the node example of $readme printed otherwise"; exit 1; }
done
