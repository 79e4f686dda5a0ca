#pragma once

#include <string>
#include <vector>

// A row of a procedure master file as wide as the official one up to its section columns (94),
// UTF-8: change kind 0, the code, the name, a base item (column 69), and its place in the fee
// schedule as "A00100001": the letter (column 85), the section number (92), its branch (93),
// the item (94).
inline std::string ProcedureRow(const std::string& code, const std::string& name,
                                const std::string& section) {
    std::vector<std::string> f(94);
    f[0] = "0", f[1] = "S", f[2] = code, f[3] = "3", f[4] = name, f[68] = "1";
    f[84] = section.substr(0, 1), f[91] = section.substr(1, 3), f[92] = section.substr(4, 2);
    f[93] = section.substr(6);
    std::string line;
    for (const std::string& field : f)
        line += (line.empty() ? "\"" : ",\"") + field + "\"";
    return line + "\r\n";
}

// One procedure of each group of exemptions.
inline std::string ProcedureOfEachGroup() {
    return ProcedureRow("112007410", "再診料", "A00100001") +
           ProcedureRow("160095710", "Ｂ－Ｖ", "D40000001") +
           ProcedureRow("130003510", "静脈内注射", "G00100000") +
           ProcedureRow("170015410", "コンピューター断層診断", "E20300000") +
           ProcedureRow("113003610", "小児科外来診療料", "B00102001");
}
