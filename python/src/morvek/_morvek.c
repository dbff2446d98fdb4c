/* The extension of the morvek package: libmorvek's calls for Python, through
 * the Limited API of CPython 3.9, so that one build serves every CPython
 * from 3.9 on. The package's Python code checks the arguments and turns
 * names into numbers; what reaches here is bytes or str and small ints.
 *
 * Memory: a result is gathered in blocks of a few MB and copied into its
 * bytes object (the Limited API cannot shrink one), each block handed back
 * as soon as it is copied, so that a conversion needs its input, its output
 * and a few MB. A str is converted a segment at a time: its characters
 * copied out as UCS-4 with the interpreter lock held (a plain copy), and
 * the UTF-8 encoding, the conversion and the decoding done with the lock
 * released, so that threads convert at the same time. */
#define Py_LIMITED_API 0x03090000
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <pythread.h>

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

#include "morvek.h"

/* PyUnicode_FromWideChar is the Limited API's one copy of UCS-4 into a str;
 * it needs a wchar_t of 32 bits (not Windows'). */
#if WCHAR_MAX < 0x10FFFF
#error "the morvek extension needs a 32-bit wchar_t"
#endif

/* Work of this many input bytes or characters or more runs with the
 * interpreter lock released, so that other threads go on. */
#define RELEASE_AT (16 * 1024)

/* Out of memory, beside libmorvek's errors. */
#define NO_MEMORY (-100)

static PyObject *error(ptrdiff_t code, const char *what)
{
    if (code == NO_MEMORY)
        PyErr_Format(PyExc_MemoryError, "no memory for the output of %s", what);
    else if (code == MORVEK_ERROR_ARGUMENT)
        PyErr_SetString(PyExc_ValueError, "no such style, encoding or flags");
    else
        PyErr_Format(PyExc_RuntimeError, "libmorvek failed on %s: %s", what, morvek_error_name(code));
    return NULL;
}

/* ---- Bytes: a result gathered in blocks ---- */

#define FIRST_BLOCK (32 * 1024)
#define BLOCK (4 << 20)

/* Blocks from the system itself, so that each one freed is handed back at
 * once (malloc may keep freed blocks of this size for itself). */
static char *block_new(void)
{
#if defined(__unix__) || defined(__APPLE__)
    void *p = mmap(NULL, BLOCK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? NULL : (char *)p;
#else
    return (char *)malloc(BLOCK);
#endif
}

static void block_free(char *p)
{
#if defined(__unix__) || defined(__APPLE__)
    munmap(p, BLOCK);
#else
    free(p);
#endif
}

typedef struct {
    char first[FIRST_BLOCK];
    char **blocks; /* the further blocks, BLOCK bytes each */
    size_t count, capacity;
    size_t used; /* bytes written in the last block (first, while count is 0) */
} gathered;

static void gathered_open(gathered *g)
{
    g->blocks = NULL;
    g->count = g->capacity = g->used = 0;
}

static void gathered_close(gathered *g)
{
    size_t i;

    for (i = 0; i < g->count; ++i)
        block_free(g->blocks[i]);
    free(g->blocks);
    gathered_open(g);
}

static int add_block(gathered *g)
{
    char *b;

    if (g->count == g->capacity) {
        size_t capacity = g->capacity ? 2 * g->capacity : 16;
        char **blocks = (char **)realloc(g->blocks, capacity * sizeof *blocks);
        if (blocks == NULL)
            return 0;
        g->blocks = blocks;
        g->capacity = capacity;
    }
    if ((b = block_new()) == NULL)
        return 0;
    g->blocks[g->count++] = b;
    g->used = 0;
    return 1;
}

/* Runs the stream over [in, in + n) into g; 0, or an error. No Python
 * calls: it may run without the lock. */
static ptrdiff_t gather(morvek_stream *s, const char *in, size_t n, int end, gathered *g)
{
    morvek_in i;

    i.src = in;
    i.size = n;
    i.pos = 0;
    for (;;) {
        morvek_out o;
        int r;

        o.dst = g->count == 0 ? g->first : g->blocks[g->count - 1];
        o.size = g->count == 0 ? FIRST_BLOCK : BLOCK;
        o.pos = g->used;
        r = morvek_stream_convert(s, &i, &o, end);
        g->used = o.pos;
        if (r != MORVEK_MORE_OUTPUT)
            return r;
        if (!add_block(g))
            return NO_MEMORY;
    }
}

/* The gathered bytes as one bytes object; the blocks are freed. */
static PyObject *gathered_bytes(gathered *g, const char *what)
{
    const size_t total = g->count == 0 ? g->used : FIRST_BLOCK + (g->count - 1) * (size_t)BLOCK + g->used;
    PyObject *out;
    char *p;
    size_t i;

    if (total > (size_t)PY_SSIZE_T_MAX || (out = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)total)) == NULL) {
        gathered_close(g);
        PyErr_Clear();
        return error(NO_MEMORY, what);
    }
    p = PyBytes_AsString(out);
    Py_BEGIN_ALLOW_THREADS
    memcpy(p, g->first, g->count == 0 ? g->used : FIRST_BLOCK);
    p += FIRST_BLOCK;
    for (i = 0; i < g->count; ++i) {
        const size_t n = i + 1 == g->count ? g->used : BLOCK;
        memcpy(p, g->blocks[i], n);
        p += n;
        block_free(g->blocks[i]);
    }
    Py_END_ALLOW_THREADS
    g->count = 0;
    gathered_close(g);
    return out;
}

/* convert(data: bytes, style: int, encoding: int, flags: int) -> bytes */
static PyObject *m_convert(PyObject *module, PyObject *args)
{
    PyObject *data, *out;
    int style, encoding;
    unsigned int flags;
    char *in;
    Py_ssize_t n;
    morvek_stream *s;
    gathered *g;
    ptrdiff_t r;

    (void)module;
    if (!PyArg_ParseTuple(args, "SiiI:convert", &data, &style, &encoding, &flags) ||
        PyBytes_AsStringAndSize(data, &in, &n) < 0)
        return NULL;
    /* A short text in one call, into room on the stack. */
    if (morvek_bound((size_t)n, encoding, flags) <= FIRST_BLOCK) {
        char room[FIRST_BLOCK];
        const ptrdiff_t w = morvek_convert(in, (size_t)n, room, sizeof room, style, encoding, flags);
        return w < 0 ? error(w, "the text") : PyBytes_FromStringAndSize(room, w);
    }
    if ((s = morvek_stream_new(style, encoding, flags)) == NULL)
        return morvek_bound(0, encoding, flags) == 0 || style < 0 || style > 5 ? error(MORVEK_ERROR_ARGUMENT, "")
                                                                               : PyErr_NoMemory();
    if ((g = (gathered *)malloc(sizeof *g)) == NULL) {
        morvek_stream_free(s);
        return PyErr_NoMemory();
    }
    gathered_open(g);
    Py_BEGIN_ALLOW_THREADS
    r = gather(s, in, (size_t)n, 1, g);
    Py_END_ALLOW_THREADS
    morvek_stream_free(s);
    if (r < 0) {
        gathered_close(g);
        out = error(r, "the text");
    } else {
        out = gathered_bytes(g, "the text");
    }
    free(g);
    return out;
}

/* ---- Text: str through UCS-4 and UTF-8 ---- */

/* Characters converted a segment at a time. */
#define SEGMENT (64 * 1024)
/* Room of a text this short on the stack. */
#define SHORT_TEXT 256

/* UCS-4 into UTF-8, a stretch of ASCII or of three-byte characters (most of
 * Japanese) at a time, so that a branch goes wrong only where a stretch
 * ends. A lone surrogate becomes the three bytes that Python's
 * "surrogatepass" gives it, which the converter copies like any other
 * character, and comes back as it went. */
static size_t encode(const Py_UCS4 *in, size_t n, unsigned char *out)
{
    unsigned char *p = out;
    size_t i = 0;

    while (i < n) {
        Py_UCS4 c = in[i];
        if (c < 0x80) {
            do {
                *p++ = (unsigned char)c;
            } while (++i < n && (c = in[i]) < 0x80);
        } else if (c - 0x800 < 0xF800) {
            do {
                p[0] = (unsigned char)(0xE0 | c >> 12);
                p[1] = (unsigned char)(0x80 | (c >> 6 & 0x3F));
                p[2] = (unsigned char)(0x80 | (c & 0x3F));
                p += 3;
            } while (++i < n && (c = in[i]) - 0x800 < 0xF800);
        } else if (c < 0x800) {
            p[0] = (unsigned char)(0xC0 | c >> 6);
            p[1] = (unsigned char)(0x80 | (c & 0x3F));
            p += 2;
            ++i;
        } else {
            p[0] = (unsigned char)(0xF0 | c >> 18);
            p[1] = (unsigned char)(0x80 | (c >> 12 & 0x3F));
            p[2] = (unsigned char)(0x80 | (c >> 6 & 0x3F));
            p[3] = (unsigned char)(0x80 | (c & 0x3F));
            p += 4;
            ++i;
        }
    }
    return (size_t)(p - out);
}

/* UTF-8 from encode() through the converter back into UCS-4, a stretch at a
 * time as encode() goes: the characters written, and in *used the bytes
 * taken, short of a character cut at the end (a piece's output may end
 * inside a surrogate's bytes, which the converter copies one by one); -1
 * for bytes that are no such UTF-8, which would be a fault of the
 * converter's. */
static ptrdiff_t decode(const unsigned char *in, size_t n, Py_UCS4 *out, size_t *used)
{
    Py_UCS4 *p = out;
    size_t i = 0;

    while (i < n) {
        unsigned b = in[i];
        if (b < 0x80) {
            do {
                *p++ = b;
            } while (++i < n && (b = in[i]) < 0x80);
            continue;
        }
        if ((b & 0xF0) == 0xE0 && n - i >= 3 && (in[i + 1] & 0xC0) == 0x80 && (in[i + 2] & 0xC0) == 0x80) {
            do {
                *p++ = (b & 0x0F) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu);
                i += 3;
            } while (i < n && ((b = in[i]) & 0xF0) == 0xE0 && n - i >= 3 && (in[i + 1] & 0xC0) == 0x80 &&
                     (in[i + 2] & 0xC0) == 0x80);
            continue;
        }
        {
            const size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
            Py_UCS4 c = b & (0x7F >> length);
            size_t k;

            if (length == 0)
                return -1;
            if (n - i < length)
                break;
            for (k = 1; k < length; ++k) {
                if ((in[i + k] & 0xC0) != 0x80)
                    return -1;
                c = c << 6 | (in[i + k] & 0x3F);
            }
            *p++ = c;
            i += length;
        }
    }
    *used = i;
    return p - out;
}

/* The bytes of a character that a step's output cut, for the next step. */
typedef struct {
    unsigned char bytes[4];
    size_t size;
} cut_character;

/* The room of a text's steps: a segment's characters, its UTF-8, the
 * converter's output (after room for a cut character) and that output's
 * characters. */
typedef struct {
    Py_UCS4 *in4;
    unsigned char *in8;
    unsigned char *out8;
    Py_UCS4 *out4;
    size_t out8_size;
    void *heap;
} text_room;

static size_t room_needed(size_t chars, size_t *out8_size)
{
    /* What a step's feed writes, and then its finish. */
    *out8_size = morvek_bound(4 * chars, MORVEK_UTF8, 0) + morvek_bound(0, MORVEK_UTF8, 0);
    /* (And 4 bytes after out8 that decode may read.) */
    return 4 * chars + 4 * chars + 4 * (*out8_size + 4) + *out8_size + 4 + 4;
}

static int text_room_open(text_room *r, size_t chars, void *stack, size_t stack_size)
{
    const size_t need = room_needed(chars, &r->out8_size);
    char *p;

    r->heap = NULL;
    if (need <= stack_size) {
        p = (char *)stack;
    } else if ((p = (char *)(r->heap = malloc(need))) == NULL) {
        return 0;
    }
    /* The UCS-4 parts first: they keep their alignment. */
    r->in4 = (Py_UCS4 *)p;
    r->out4 = r->in4 + chars;
    r->in8 = (unsigned char *)(r->out4 + r->out8_size + 4);
    r->out8 = r->in8 + 4 * chars + sizeof(((cut_character *)0)->bytes);
    return 1;
}

/* One step over the n characters in r->in4: through the stream s, or in one
 * call in `style` where s is NULL, with the stream's finish after it where
 * `end`; the characters written, or an error. No Python calls. */
static ptrdiff_t text_step(text_room *r, size_t n, morvek_stream *s, int style, int end, cut_character *cut)
{
    const size_t n8 = encode(r->in4, n, r->in8);
    ptrdiff_t w;
    size_t used;

    if (s == NULL) {
        w = morvek_convert(r->in8, n8, r->out8, r->out8_size, style, MORVEK_UTF8, 0);
    } else {
        w = morvek_stream_feed(s, r->in8, n8, r->out8, r->out8_size);
        if (w >= 0 && end) {
            const ptrdiff_t rest = morvek_stream_finish(s, r->out8 + w, r->out8_size - (size_t)w);
            w = rest < 0 ? rest : w + rest;
        }
    }
    if (w < 0)
        return w;
    /* The cut character's first bytes go before the output. */
    {
        unsigned char *start = r->out8 - cut->size;
        const size_t total = cut->size + (size_t)w;
        ptrdiff_t chars;

        memcpy(start, cut->bytes, cut->size);
        chars = decode(start, total, r->out4, &used);
        if (chars < 0 || total - used > sizeof cut->bytes - 1 || (end && total != used))
            return MORVEK_ERROR_ROOM;
        cut->size = total - used;
        memcpy(cut->bytes, start + used, cut->size);
        return chars;
    }
}

/* The characters [from, to) of text into r->in4. */
static int copy_out(PyObject *text, Py_ssize_t from, Py_ssize_t to, Py_ssize_t length, text_room *r)
{
    PyObject *piece = from == 0 && to == length ? (Py_INCREF(text), text) : PyUnicode_Substring(text, from, to);
    int ok;

    if (piece == NULL)
        return 0;
    ok = PyUnicode_AsUCS4(piece, r->in4, to - from, 0) != NULL;
    Py_DECREF(piece);
    return ok;
}

/* text through the stream s (or, where s is NULL and the text is one
 * segment, in one call in `style`), ended where `end`. */
static PyObject *convert_text(PyObject *text, morvek_stream *s, int style, int end, cut_character *cut)
{
    const Py_ssize_t length = PyUnicode_GetLength(text);
    const size_t chars = length < SEGMENT ? (size_t)length : SEGMENT;
    /* Room for a short text, as Py_UCS4 for its alignment. */
    Py_UCS4 stack[(4 * SHORT_TEXT + 4 * SHORT_TEXT + 5 * (4 * (4 * SHORT_TEXT) + 64 + 4) + 4) / 4 + 1];
    PyObject *pieces = NULL, *out = NULL, *piece;
    text_room r;
    Py_ssize_t from = 0;

    if (length < 0)
        return NULL;
    if (!text_room_open(&r, chars, stack, sizeof stack))
        return PyErr_NoMemory();
    do {
        const Py_ssize_t to = length - from > SEGMENT ? from + SEGMENT : length;
        const int last = to == length;
        ptrdiff_t w;

        if (!copy_out(text, from, to, length, &r))
            goto done;
        if (to - from < RELEASE_AT) {
            w = text_step(&r, (size_t)(to - from), s, style, end && last, cut);
        } else {
            Py_BEGIN_ALLOW_THREADS
            w = text_step(&r, (size_t)(to - from), s, style, end && last, cut);
            Py_END_ALLOW_THREADS
        }
        if (w < 0) {
            error(w, "the text");
            goto done;
        }
        if ((piece = PyUnicode_FromWideChar((const wchar_t *)r.out4, w)) == NULL)
            goto done;
        if (from == 0 && last) {
            out = piece;
            goto done;
        }
        if (pieces == NULL && (pieces = PyList_New(0)) == NULL) {
            Py_DECREF(piece);
            goto done;
        }
        if (PyList_Append(pieces, piece) < 0) {
            Py_DECREF(piece);
            goto done;
        }
        Py_DECREF(piece);
        from = to;
    } while (from < length);
    {
        PyObject *empty = PyUnicode_FromStringAndSize("", 0);
        if (empty != NULL) {
            out = PyUnicode_Join(empty, pieces);
            Py_DECREF(empty);
        }
    }
done:
    Py_XDECREF(pieces);
    free(r.heap);
    return out;
}

/* romanize(text: str, style: int) -> str */
static PyObject *m_romanize(PyObject *module, PyObject *args)
{
    PyObject *text, *out;
    int style;
    morvek_stream *s;
    cut_character cut = {{0}, 0};

    (void)module;
    if (!PyArg_ParseTuple(args, "Ui:romanize", &text, &style))
        return NULL;
    if (PyUnicode_GetLength(text) <= SEGMENT)
        return convert_text(text, NULL, style, 1, &cut);
    if ((s = morvek_stream_new(style, MORVEK_UTF8, 0)) == NULL)
        return style < 0 || style > 5 ? error(MORVEK_ERROR_ARGUMENT, "") : PyErr_NoMemory();
    out = convert_text(text, s, style, 1, &cut);
    morvek_stream_free(s);
    return out;
}

/* ---- The stream, for Converter and TextConverter ---- */

/* One morvek_stream; threads that share it take turns, as with zlib's
 * objects. */
typedef struct {
    PyObject_HEAD
    morvek_stream *stream;
    PyThread_type_lock lock;
    cut_character cut; /* of feed_text's output */
} StreamObject;

static void enter(StreamObject *self)
{
    if (!PyThread_acquire_lock(self->lock, 0)) {
        Py_BEGIN_ALLOW_THREADS
        PyThread_acquire_lock(self->lock, 1);
        Py_END_ALLOW_THREADS
    }
}

static void leave(StreamObject *self) { PyThread_release_lock(self->lock); }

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
    if (morvek_bound(0, encoding, flags) == 0 || style < 0 || style > 5)
        return error(MORVEK_ERROR_ARGUMENT, "");
    alloc = (allocfunc)PyType_GetSlot(type, Py_tp_alloc);
    if ((self = (StreamObject *)alloc(type, 0)) == NULL)
        return NULL;
    self->stream = morvek_stream_new(style, encoding, flags);
    self->lock = PyThread_allocate_lock();
    self->cut.size = 0;
    if (self->stream == NULL || self->lock == NULL) {
        Py_DECREF(self);
        PyErr_SetString(PyExc_MemoryError, "no memory for a stream");
        return NULL;
    }
    return (PyObject *)self;
}

static void stream_dealloc(StreamObject *self)
{
    PyTypeObject *type = Py_TYPE(self);
    freefunc free_object = (freefunc)PyType_GetSlot(type, Py_tp_free);

    morvek_stream_free(self->stream);
    if (self->lock != NULL)
        PyThread_free_lock(self->lock);
    free_object(self);
    Py_DECREF(type);
}

/* Bytes through the stream, ended where `end`. */
static PyObject *stream_bytes(StreamObject *self, const char *in, Py_ssize_t n, int end)
{
    gathered *g;
    ptrdiff_t r;
    PyObject *out;

    if ((g = (gathered *)malloc(sizeof *g)) == NULL)
        return PyErr_NoMemory();
    gathered_open(g);
    enter(self);
    if (n < RELEASE_AT) {
        r = gather(self->stream, in, (size_t)n, end, g);
    } else {
        Py_BEGIN_ALLOW_THREADS
        r = gather(self->stream, in, (size_t)n, end, g);
        Py_END_ALLOW_THREADS
    }
    leave(self);
    if (r < 0) {
        gathered_close(g);
        out = error(r, "the piece");
    } else {
        out = gathered_bytes(g, "the piece");
    }
    free(g);
    return out;
}

static PyObject *stream_feed(StreamObject *self, PyObject *args)
{
    PyObject *data;
    char *in;
    Py_ssize_t n;

    if (!PyArg_ParseTuple(args, "S:feed", &data) || PyBytes_AsStringAndSize(data, &in, &n) < 0)
        return NULL;
    return stream_bytes(self, in, n, 0);
}

static PyObject *stream_finish(StreamObject *self, PyObject *unused)
{
    (void)unused;
    return stream_bytes(self, "", 0, 1);
}

static PyObject *stream_feed_text(StreamObject *self, PyObject *args)
{
    PyObject *text, *out;

    if (!PyArg_ParseTuple(args, "U:feed_text", &text))
        return NULL;
    enter(self);
    out = convert_text(text, self->stream, 0, 0, &self->cut);
    leave(self);
    return out;
}

static PyObject *stream_finish_text(StreamObject *self, PyObject *unused)
{
    PyObject *empty, *out;

    (void)unused;
    if ((empty = PyUnicode_FromStringAndSize("", 0)) == NULL)
        return NULL;
    enter(self);
    out = convert_text(empty, self->stream, 0, 1, &self->cut);
    self->cut.size = 0;
    leave(self);
    Py_DECREF(empty);
    return out;
}

static PyMethodDef stream_methods[] = {
    {"feed", (PyCFunction)stream_feed, METH_VARARGS, "feed(data: bytes) -> bytes"},
    {"finish", (PyCFunction)stream_finish, METH_NOARGS, "finish() -> bytes"},
    {"feed_text", (PyCFunction)stream_feed_text, METH_VARARGS, "feed_text(text: str) -> str (a UTF-8 stream)"},
    {"finish_text", (PyCFunction)stream_finish_text, METH_NOARGS, "finish_text() -> str (a UTF-8 stream)"},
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
