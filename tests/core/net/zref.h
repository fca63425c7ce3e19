// zlib as the reference inflater of the tests: a gzip stream read the way
// zlib's gzread reads it (every member, trailing bytes that start no member
// ignored).
#pragma once

#include <string>

#include <zlib.h>

// Returns true and the bytes when zlib inflates the stream, else false.
inline bool zrefGunzip(const std::string& in, std::string* out) {
    out->clear();
    z_stream s{};
    if (inflateInit2(&s, 15 + 16) != Z_OK) return false;
    size_t pos = 0;
    bool ok = true;
    unsigned char buf[65536];
    for (;;) {
        s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data())) + pos;
        s.avail_in = static_cast<uInt>(in.size() - pos);
        int ret;
        do {
            s.next_out = buf;
            s.avail_out = sizeof buf;
            ret = inflate(&s, Z_NO_FLUSH);
            out->append(reinterpret_cast<char*>(buf), sizeof buf - s.avail_out);
        } while (ret == Z_OK);
        if (ret != Z_STREAM_END) {
            ok = false;
            break;
        }
        pos = in.size() - s.avail_in;
        if (in.size() - pos < 2 || static_cast<unsigned char>(in[pos]) != 0x1F ||
            static_cast<unsigned char>(in[pos + 1]) != 0x8B)
            break;
        inflateReset(&s);
    }
    inflateEnd(&s);
    return ok;
}

// A gzip stream of data made by zlib's deflate with the given parameters.
inline std::string zrefGzip(const std::string& data, int level, int windowBits = 15,
                            int memLevel = 8, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream s{};
    deflateInit2(&s, level, Z_DEFLATED, windowBits + 16, memLevel, strategy);
    std::string out(deflateBound(&s, data.size()) + 64, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}
