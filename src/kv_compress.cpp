/*
 * Inflates zlib streams into files, with the output capped at KV_INFLATE_LIMIT. decompress reads
 * the source file in chunks and hands each to Inflater::feed, which writes the inflated bytes
 * through the target SaveFile's handle. One z_stream carries the state from chunk to chunk, so
 * chunks must arrive in stream order. The target is committed only after the stream's end was seen
 * without an error.
 */
#include "kv_compress.h"

#include <cstring>

#include "save_file.h"

static const size_t CHUNK = 16384;

Inflater::Inflater() : ready(false), done(false), error(0), produced(0)
{
    memset(&strm, 0, sizeof strm);
    int ret = inflateInit(&strm);
    // ready records that inflateInit succeeded, so that the destructor does not call inflateEnd on
    // a stream that was not set up.
    if (ret == Z_OK)
        ready = true;
    else
        error = ret == Z_MEM_ERROR ? -4 : ret == Z_VERSION_ERROR ? -6 : -2;
}

Inflater::~Inflater()
{
    if (ready)
        inflateEnd(&strm);
}

int Inflater::feed(const void *data, size_t len, FILE *out)
{
    if (error || done)
        return error;
    unsigned char buf[CHUNK];
    const unsigned char *in = (const unsigned char *)data;
    while (len > 0 && !done) {
        // zlib counts input in uInt, so a long buffer is passed in slices of at most CHUNK bytes:
        // 40000 bytes go in as 16384, 16384 and 7232.
        uInt take = len > CHUNK ? (uInt)CHUNK : (uInt)len;
        strm.next_in = const_cast<unsigned char *>(in);
        strm.avail_in = take;
        // A full output buffer may mean that more is waiting inside zlib, so inflate is called
        // again even when the input is used up.
        do {
            strm.next_out = buf;
            strm.avail_out = CHUNK;
            int ret = inflate(&strm, Z_NO_FLUSH);
            switch (ret) {
            case Z_NEED_DICT:
            case Z_DATA_ERROR:
                return error = -3;
            case Z_MEM_ERROR:
                return error = -4;
            case Z_STREAM_ERROR:
                return error = -2;
            default:
                break;
            }
            size_t have = CHUNK - strm.avail_out;
            produced += have;
            // Checked before the write, so the chunk that crosses the limit is not written.
            if (produced > KV_INFLATE_LIMIT)
                return error = -1;
            if (have && fwrite(buf, 1, have, out) != have)
                return error = -1;
            if (ret == Z_STREAM_END) {
                done = true;
                break;
            }
            if (ret == Z_BUF_ERROR)
                break; // no progress possible until more input arrives
        } while (strm.avail_out == 0 || strm.avail_in > 0);
        in += take;
        len -= take;
    }
    return 0;
}

const char *zpipe_message(int code)
{
    switch (code) {
    case -1:
        return "error reading or writing, or output too large\n";
    case -2:
        return "invalid compression level\n";
    case -3:
        return "invalid or incomplete deflate data\n";
    case -4:
        return "out of memory\n";
    case -6:
        return "zlib version mismatch!\n";
    default:
        return "unknown error\n";
    }
}

int decompress(const char *source, const char *target)
{
    FILE *src = fopen(source, "rb");
    if (!src) {
        fprintf(stderr, "unable to open %s\n", source);
        return 1;
    }
    SaveFile out;
    if (!out.open(target, "wb")) {
        fprintf(stderr, "unable to open out %s\n", target);
        fclose(src);
        return 1;
    }
    Inflater inf;
    int ret = inf.result();
    unsigned char buf[CHUNK];
    while (ret == 0 && !inf.finished()) {
        size_t n = fread(buf, 1, sizeof buf, src);
        if (ferror(src)) {
            ret = -1;
            break;
        }
        if (n == 0) {
            ret = -3; // the source ended before the stream did
            break;
        }
        ret = inf.feed(buf, n, out.fp());
    }
    fclose(src);
    if (ret == 0 && !out.commit())
        ret = -1;
    if (ret != 0) {
        out.abandon();
        fprintf(stderr, "zpipe: %s", zpipe_message(ret));
    }
    return ret;
}
