#pragma once
// A small writer of compact JSON for the driver's snapshots. Numbers are written by one fixed rule,
// so the same state always gives the same bytes: integers as integers, other numbers with at most
// three decimals, trailing zeros trimmed, never "-0".
#include <cstdint>
#include <string>
#include <vector>

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const std::string& k);
    JsonWriter& value(const std::string& s);
    JsonWriter& value(const char* s) { return value(std::string(s)); }
    JsonWriter& value(bool b);
    JsonWriter& value(int v) { return integer(v); }
    JsonWriter& value(unsigned v) { return integer(v); }
    JsonWriter& value(long v) { return integer(v); }
    JsonWriter& value(unsigned long v) { return integer(static_cast<int64_t>(v)); }
    JsonWriter& value(long long v) { return integer(v); }
    JsonWriter& value(float v) { return number(v); }
    JsonWriter& value(double v) { return number(v); }
    JsonWriter& null();
    JsonWriter& integer(int64_t v);
    JsonWriter& number(double v);

    const std::string& str() const { return out_; }

    static std::string formatNumber(double v);
    static std::string quote(const std::string& s);

private:
    void separate();
    std::string out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool afterKey_ = false;
};
