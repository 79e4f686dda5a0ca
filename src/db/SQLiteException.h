#pragma once

#include <stdexcept>
#include <string>

// Every database failure: the message is what the user reads in the error box, so its
// wording is fixed byte for byte by the access layer.
class ESQLiteException : public std::runtime_error {
public:
    explicit ESQLiteException(const std::string& message) : std::runtime_error(message) {}
};
