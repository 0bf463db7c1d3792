/*
 * Recursive descent turns a text into a tree of values: the parser keeps one read position, and
 * nested objects and arrays call back into the routine that reads the whole document. Reading a
 * token first skips the blanks before it, so callers need not. A single document must fill its
 * text to the end, while the line reader takes each non-empty line as a document of its own. The
 * finished tree owns its strings and children, so it outlives the text.
 */
#pragma once
// A minimal JSON reader for checking the driver's snapshots in tests (objects, arrays, strings
// without \u escapes beyond ASCII, numbers, booleans, null). Throws std::runtime_error on bad input.
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace jsonlite {

// Only the member that goes with the type is filled; the others keep their defaults, so reading b
// or n of the wrong type gives false or 0 rather than an error.
struct Value {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool b = false;
    double n = 0;
    std::string s;
    std::vector<Value> a;
    std::map<std::string, Value> o;

    bool has(const std::string& k) const { return type == Type::Object && o.count(k) != 0; }
    const Value& operator[](const std::string& k) const {
        auto it = o.find(k);
        if (type != Type::Object || it == o.end()) throw std::runtime_error("no key " + k);
        return it->second;
    }
    const Value& operator[](size_t i) const { return a.at(i); }
    // Elements of an array, else members of an object; a string or number gives 0, since its map
    // is empty.
    size_t size() const { return type == Type::Array ? a.size() : o.size(); }
    int i() const { return static_cast<int>(n); }
};

class Parser {
public:
    explicit Parser(const std::string& text) : t_(text) {}
    Value parse() {
        Value v = value();
        ws();
        if (p_ != t_.size()) fail("trailing text");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& why) {
        throw std::runtime_error("json: " + why + " at " + std::to_string(p_));
    }
    void ws() {
        while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\n' || t_[p_] == '\r' || t_[p_] == '\t')) ++p_;
    }
    bool eat(char c) {
        ws();
        if (p_ < t_.size() && t_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!eat(c)) fail(std::string("expected ") + c);
    }
    std::string str() {
        expect('"');
        std::string out;
        while (p_ < t_.size() && t_[p_] != '"') {
            char c = t_[p_++];
            if (c == '\\') {
                if (p_ >= t_.size()) fail("bad escape");
                char e = t_[p_++];
                switch (e) {
                    case 'n': out += '\n'; break;
                    case 't': out += '\t'; break;
                    case 'r': out += '\r'; break;
                    case 'u': out += static_cast<char>(std::stoi(t_.substr(p_, 4), nullptr, 16)); p_ += 4; break;
                    default: out += e;
                }
            } else {
                out += c;
            }
        }
        // The loop also stops at the end of the text, so an unclosed string fails here.
        expect('"');
        return out;
    }
    Value value() {
        ws();
        Value v;
        if (p_ >= t_.size()) fail("end of text");
        char c = t_[p_];
        if (c == '{') {
            ++p_;
            v.type = Value::Type::Object;
            if (eat('}')) return v;
            do {
                std::string k = str();
                expect(':');
                // A repeated key replaces the earlier value.
                v.o[k] = value();
            } while (eat(','));
            expect('}');
        } else if (c == '[') {
            ++p_;
            v.type = Value::Type::Array;
            if (eat(']')) return v;
            do v.a.push_back(value());
            while (eat(','));
            expect(']');
        } else if (c == '"') {
            v.type = Value::Type::String;
            v.s = str();
        } else if (t_.compare(p_, 4, "true") == 0) {
            p_ += 4;
            v.type = Value::Type::Bool;
            v.b = true;
        } else if (t_.compare(p_, 5, "false") == 0) {
            p_ += 5;
            v.type = Value::Type::Bool;
        } else if (t_.compare(p_, 4, "null") == 0) {
            p_ += 4;
        } else {
            size_t used = 0;
            v.type = Value::Type::Number;
            // From "12.5,3" stod takes 12.5 and sets used to 4, which leaves the position on the
            // comma.
            v.n = std::stod(t_.substr(p_), &used);
            p_ += used;
        }
        return v;
    }
    // A reference, not a copy: the text must outlive the parser.
    const std::string& t_;
    size_t p_ = 0;
};

inline Value parse(const std::string& text) { return Parser(text).parse(); }

// One value per non-empty line.
inline std::vector<Value> parseLines(const std::string& text) {
    std::vector<Value> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(parse(text.substr(start, end - start)));
        // Steps over the newline: in "1\n\n2" the starts are 0, 2 and 3, and the empty line at 2
        // is skipped.
        start = end + 1;
    }
    return out;
}

}  // namespace jsonlite
