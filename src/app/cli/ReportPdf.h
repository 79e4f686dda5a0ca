#pragma once

#include <string>
#include <vector>

struct Printout;

// Writes the printouts as one A4 PDF at `path`, each from a new page, whole or not at all. Qt
// paints it on its offscreen platform, so no display is needed. Raises std::runtime_error
// naming the file, and in a build without Qt.
void WriteReportPdf(const std::string& path, const std::vector<Printout>& printouts);
