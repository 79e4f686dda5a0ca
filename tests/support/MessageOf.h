#pragma once

#include <string>

#include "db/DatabaseError.h"

// Runs f and answers the message of the exception it raises ("" when it raises none).
template <class F> std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}
