#pragma once

#include <cstdio>
#include <string>

// The text of a PDF as pdftotext reads it; "" when it cannot.
inline std::string PdfText(const std::string& pdf) {
    std::string text;
    FILE* p = popen(("pdftotext -enc UTF-8 '" + pdf + "' - 2>/dev/null").c_str(), "r");
    if (!p)
        return text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        text.append(buf, n);
    pclose(p);
    return text;
}
