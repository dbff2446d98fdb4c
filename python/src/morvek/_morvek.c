/* The extension of the morvek package: libmorvek's calls for Python, through
 * the Limited API of CPython 3.9, so that one build serves every CPython
 * from 3.9 on. The package's Python code checks the arguments and turns
 * names into numbers; what reaches here is bytes and small ints. */
#define Py_LIMITED_API 0x03090000
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <stdint.h>
#include <stdlib.h>

#include "morvek.h"

/* Inputs of this size or more convert with the interpreter lock released,
 * so that other threads go on (and convert at the same time). */
#define RELEASE_AT (64 * 1024)

/* The room for n input bytes, or NULL with an exception set. */
static char *room_for(Py_ssize_t n, int encoding, unsigned flags, size_t *size)
{
    char *room;

    *size = morvek_bound((size_t)n, encoding, flags);
    if (*size == 0) {
        PyErr_SetString(PyExc_ValueError, "no such encoding or flags");
        return NULL;
    }
    if (*size == SIZE_MAX || *size > (size_t)PY_SSIZE_T_MAX || (room = malloc(*size)) == NULL) {
        PyErr_NoMemory();
        return NULL;
    }
    return room;
}

/* The bytes written, or NULL with an exception set for an error. */
static PyObject *result(char *room, ptrdiff_t written)
{
    PyObject *out = NULL;

    if (written == MORVEK_ERROR_ARGUMENT)
        PyErr_SetString(PyExc_ValueError, "no such style, encoding or flags");
    else if (written < 0)
        PyErr_SetString(PyExc_RuntimeError, "the output did not fit its bound");
    else
        out = PyBytes_FromStringAndSize(room, (Py_ssize_t)written);
    free(room);
    return out;
}

static ptrdiff_t convert_bytes(const char *in, Py_ssize_t n, char *room, size_t size, int style, int encoding,
                               unsigned flags)
{
    ptrdiff_t written;

    if (n < RELEASE_AT)
        return morvek_convert(in, (size_t)n, room, size, style, encoding, flags);
    Py_BEGIN_ALLOW_THREADS
    written = morvek_convert(in, (size_t)n, room, size, style, encoding, flags);
    Py_END_ALLOW_THREADS
    return written;
}

/* convert(data: bytes, style: int, encoding: int, flags: int) -> bytes */
static PyObject *m_convert(PyObject *module, PyObject *args)
{
    PyObject *data;
    int style, encoding;
    unsigned int flags;
    char *in, *room;
    Py_ssize_t n;
    size_t size;

    (void)module;
    if (!PyArg_ParseTuple(args, "SiiI:convert", &data, &style, &encoding, &flags))
        return NULL;
    if (PyBytes_AsStringAndSize(data, &in, &n) < 0 || (room = room_for(n, encoding, flags, &size)) == NULL)
        return NULL;
    return result(room, convert_bytes(in, n, room, size, style, encoding, flags));
}

/* romanize(text: str, style: int) -> str, through UTF-8. A lone surrogate
 * goes through as the three bytes that "surrogatepass" gives it, which the
 * converter copies like any other bytes, and comes out as it went in. */
static PyObject *m_romanize(PyObject *module, PyObject *args)
{
    PyObject *text, *utf8, *out;
    int style;
    char *in, *room;
    Py_ssize_t n;
    size_t size;
    ptrdiff_t written;

    (void)module;
    if (!PyArg_ParseTuple(args, "Ui:romanize", &text, &style))
        return NULL;
    if ((utf8 = PyUnicode_AsEncodedString(text, "utf-8", "surrogatepass")) == NULL)
        return NULL;
    if (PyBytes_AsStringAndSize(utf8, &in, &n) < 0 || (room = room_for(n, MORVEK_UTF8, 0, &size)) == NULL) {
        Py_DECREF(utf8);
        return NULL;
    }
    written = convert_bytes(in, n, room, size, style, MORVEK_UTF8, 0);
    Py_DECREF(utf8);
    if (written < 0)
        return result(room, written);
    out = PyUnicode_DecodeUTF8(room, (Py_ssize_t)written, "surrogatepass");
    free(room);
    return out;
}

/* The stream: one morvek_stream, used by one thread at a time. */
typedef struct {
    PyObject_HEAD
    morvek_stream *stream;
    int encoding;
    unsigned flags;
    int busy; /* a feed or finish runs with the lock released */
} StreamObject;

static int claim(StreamObject *self)
{
    if (self->busy) {
        PyErr_SetString(PyExc_RuntimeError, "the Converter is in use by another thread");
        return 0;
    }
    self->busy = 1;
    return 1;
}

/* Stream(style: int, encoding: int, flags: int) */
static PyObject *stream_new(PyTypeObject *type, PyObject *args, PyObject *kwargs)
{
    int style, encoding;
    unsigned int flags;
    StreamObject *self;
    allocfunc alloc;

    if (kwargs != NULL && PyObject_Length(kwargs) > 0) {
        PyErr_SetString(PyExc_TypeError, "Stream takes no keyword arguments");
        return NULL;
    }
    if (!PyArg_ParseTuple(args, "iiI:Stream", &style, &encoding, &flags))
        return NULL;
    alloc = (allocfunc)PyType_GetSlot(type, Py_tp_alloc);
    if ((self = (StreamObject *)alloc(type, 0)) == NULL)
        return NULL;
    self->stream = morvek_stream_new(style, encoding, flags);
    self->encoding = encoding;
    self->flags = flags;
    self->busy = 0;
    if (self->stream == NULL) {
        Py_DECREF(self);
        PyErr_SetString(PyExc_ValueError, "no such style, encoding or flags");
        return NULL;
    }
    return (PyObject *)self;
}

static void stream_dealloc(StreamObject *self)
{
    PyTypeObject *type = Py_TYPE(self);
    freefunc free_object = (freefunc)PyType_GetSlot(type, Py_tp_free);

    morvek_stream_free(self->stream);
    free_object(self);
    Py_DECREF(type);
}

static PyObject *stream_feed(StreamObject *self, PyObject *args)
{
    PyObject *data;
    char *in, *room;
    Py_ssize_t n;
    size_t size;
    ptrdiff_t written;

    if (!PyArg_ParseTuple(args, "S:feed", &data) || PyBytes_AsStringAndSize(data, &in, &n) < 0)
        return NULL;
    if ((room = room_for(n, self->encoding, self->flags, &size)) == NULL)
        return NULL;
    if (!claim(self)) {
        free(room);
        return NULL;
    }
    if (n < RELEASE_AT) {
        written = morvek_stream_feed(self->stream, in, (size_t)n, room, size);
    } else {
        Py_BEGIN_ALLOW_THREADS
        written = morvek_stream_feed(self->stream, in, (size_t)n, room, size);
        Py_END_ALLOW_THREADS
    }
    self->busy = 0;
    return result(room, written);
}

static PyObject *stream_finish(StreamObject *self, PyObject *unused)
{
    char *room;
    size_t size;

    (void)unused;
    if ((room = room_for(0, self->encoding, self->flags, &size)) == NULL)
        return NULL;
    if (!claim(self)) {
        free(room);
        return NULL;
    }
    {
        const ptrdiff_t written = morvek_stream_finish(self->stream, room, size);
        self->busy = 0;
        return result(room, written);
    }
}

static PyMethodDef stream_methods[] = {
    {"feed", (PyCFunction)stream_feed, METH_VARARGS, "feed(data: bytes) -> bytes"},
    {"finish", (PyCFunction)stream_finish, METH_NOARGS, "finish() -> bytes"},
    {NULL, NULL, 0, NULL},
};

static PyType_Slot stream_slots[] = {
    {Py_tp_new, (void *)stream_new},
    {Py_tp_dealloc, (void *)stream_dealloc},
    {Py_tp_methods, stream_methods},
    {Py_tp_doc, (void *)"A libmorvek stream: Stream(style, encoding, flags)."},
    {0, NULL},
};

static PyType_Spec stream_spec = {
    "morvek._morvek.Stream",
    sizeof(StreamObject),
    0,
    Py_TPFLAGS_DEFAULT,
    stream_slots,
};

/* version() -> str: the version of the library linked in. */
static PyObject *m_version(PyObject *module, PyObject *unused)
{
    (void)module;
    (void)unused;
    return PyUnicode_FromString(morvek_version());
}

static PyMethodDef module_methods[] = {
    {"convert", m_convert, METH_VARARGS, "convert(data: bytes, style: int, encoding: int, flags: int) -> bytes"},
    {"romanize", m_romanize, METH_VARARGS, "romanize(text: str, style: int) -> str"},
    {"version", m_version, METH_NOARGS, "version() -> str"},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "morvek._morvek", "libmorvek for the morvek package.", -1, module_methods,
    NULL, NULL, NULL, NULL,
};

PyMODINIT_FUNC PyInit__morvek(void)
{
    PyObject *module = PyModule_Create(&module_def), *stream;

    if (module == NULL)
        return NULL;
    if ((stream = PyType_FromSpec(&stream_spec)) == NULL || PyModule_AddObject(module, "Stream", stream) < 0) {
        Py_XDECREF(stream);
        Py_DECREF(module);
        return NULL;
    }
    return module;
}
