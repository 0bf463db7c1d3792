/*
 * Builds JSON text piece by piece in out_, placing the commas itself. first_ has one flag for each
 * open object or array, true until something is written in it, and afterKey_ marks that a key
 * still waits for its value. Nesting is not checked: the caller must match each begin with its end
 * and write a value after each key.
 */
#include "cli/JsonWriter.h"

#include <cmath>
#include <cstdio>

// Called before anything is written. For {"a":1,"b":2} the key "a" clears the flag, 1 follows its
// key and gets no comma, and "b" finds the flag false and puts one first.
void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_ += '{';
    // Pushed after separate(), because a comma before the brace belongs to the enclosing level.
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_ += '[';
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(const std::string& k) {
    separate();
    out_ += quote(k);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(const std::string& s) {
    separate();
    out_ += quote(s);
    return *this;
}

JsonWriter& JsonWriter::value(bool b) {
    separate();
    out_ += b ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::integer(int64_t v) {
    separate();
    out_ += std::to_string(v);
    return *this;
}

// Keeps at most three decimals; integer() writes all digits.
JsonWriter& JsonWriter::number(double v) {
    separate();
    out_ += formatNumber(v);
    return *this;
}

std::string JsonWriter::formatNumber(double v) {
    if (!std::isfinite(v)) return "null";  // JSON has no infinities; never expected from the game
    char buf[64];
    // The fixed three decimals guarantee a point, so stripping zeros cannot shorten a whole
    // number: 100 becomes "100.000", then "100". 2.5 gives "2.5", and -0.0001 ends as "-0", which
    // is turned into "0" below.
    std::snprintf(buf, sizeof buf, "%.3f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string JsonWriter::quote(const std::string& s) {
    std::string q = "\"";
    // Read as unsigned, since with a signed char the bytes of UTF-8 text would be negative and
    // fall under the 0x20 test.
    for (unsigned char c : s) {
        switch (c) {
            case '"': q += "\\\""; break;
            case '\\': q += "\\\\"; break;
            case '\n': q += "\\n"; break;
            case '\r': q += "\\r"; break;
            case '\t': q += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    q += buf;
                } else {
                    q += static_cast<char>(c);  // UTF-8 passes through (the store logs in Chinese)
                }
        }
    }
    q += '"';
    return q;
}
