#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// A value bound to a statement parameter: text (keys, UTF-8 names, with their length), a
// 64-bit integer (codes compared with a numeric code column), bytes as a blob, or NULL.
class SqlParam {
public:
    struct BlobBytes {
        std::string bytes;
    };
    using Value =
        std::variant<std::string, std::int64_t, std::monostate, BlobBytes, std::string_view>;

    static SqlParam Text(std::string text) {
        return SqlParam(std::in_place_type<std::string>, std::move(text));
    }
    // Text that the caller keeps alive until the statement has run: a write of many rows binds
    // them without copying each value.
    static SqlParam View(std::string_view text) {
        return SqlParam(std::in_place_type<std::string_view>, text);
    }
    static SqlParam Int(std::int64_t value) {
        return SqlParam(std::in_place_type<std::int64_t>, value);
    }
    static SqlParam Null() { return SqlParam(std::in_place_type<std::monostate>); }
    static SqlParam Blob(std::string bytes) {
        return SqlParam(std::in_place_type<BlobBytes>, BlobBytes{std::move(bytes)});
    }
    // A stored text as it was read back (StoredText), NULL for none.
    static SqlParam Stored(const std::optional<std::string>& text) {
        return text ? Text(*text) : Null();
    }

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
