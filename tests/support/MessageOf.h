#pragma once

#include <string>

#include "db/SQLiteException.h"

// Runs f and answers the message of the ESQLiteException it raises ("" when it raises none).
template <class F> std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const ESQLiteException& e) {
        return e.what();
    }
    return "";
}
