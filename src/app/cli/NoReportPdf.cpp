/*
 * Stands in for the PDF writer without Qt: each call throws, naming the path.
 */
#include <stdexcept>

#include "ReportPdf.h"

void WriteReportPdf(const std::string& path, const std::vector<Printout>&) {
    throw std::runtime_error("Cannot write \"" + path +
                             "\": this sorinel-cli was built without Qt, which paints the PDF");
}
