#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// A value bound to a statement parameter: text (keys, UTF-8 names), a 64-bit integer (codes
// compared with a numeric code column), or NULL.
class SqlParam {
public:
    using Value = std::variant<std::string, std::int64_t, std::monostate>;

    static SqlParam Text(std::string text) {
        return SqlParam(std::in_place_type<std::string>, std::move(text));
    }
    static SqlParam Int(std::int64_t value) {
        return SqlParam(std::in_place_type<std::int64_t>, value);
    }
    static SqlParam Null() { return SqlParam(std::in_place_type<std::monostate>); }

    const Value& value() const { return value_; }

private:
    // Built in place: moving a whole variant in trips a false "may be used uninitialized"
    // warning of GCC 12 under the sanitizers.
    template <class T, class... Args>
    explicit SqlParam(std::in_place_type_t<T> type, Args&&... args)
        : value_(type, std::forward<Args>(args)...) {}
    Value value_;
};

using SqlParams = std::vector<SqlParam>;
