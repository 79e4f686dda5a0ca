#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// What pdftotext reads from a PDF, with its options; "" when it cannot.
inline std::string PdfToText(const std::string& pdf, const std::string& options) {
    std::string text;
    FILE* p =
        popen(("pdftotext " + options + " -enc UTF-8 '" + pdf + "' - 2>/dev/null").c_str(), "r");
    if (!p)
        return text;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        text.append(buf, n);
    pclose(p);
    return text;
}

// The text of a PDF as pdftotext reads it; "" when it cannot.
inline std::string PdfText(const std::string& pdf) { return PdfToText(pdf, ""); }

// Each page of a PDF as its lines stand on it (pdftotext -layout, which ends every page with a
// form feed), one string per page.
inline std::vector<std::string> PdfPages(const std::string& pdf) {
    const std::string text = PdfToText(pdf, "-layout");
    std::vector<std::string> pages;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\f', at);
        if (end == std::string::npos)
            end = text.size();
        pages.push_back(text.substr(at, end - at));
    }
    return pages;
}

// Why sorinel-cli's PDF report cannot be tested here, or "" when it can: built without Qt, the
// program has nothing to paint a PDF with, and pdftotext reads the PDF back.
inline std::string CliPdfUntestable() {
#ifdef SORINEL_CLI_WITHOUT_PDF
    return "sorinel-cli was built without Qt (SORINEL_BUILD_GUI=OFF) and writes no PDF";
#else
    if (std::system("pdftotext -v >/dev/null 2>&1") != 0)
        return "pdftotext (poppler-utils) is not installed: scripts/deps.sh installs it";
    return "";
#endif
}

#define SKIP_WITHOUT_CLI_PDF()                                                                     \
    if (const std::string why_ = CliPdfUntestable(); !why_.empty())                                \
    GTEST_SKIP() << why_
