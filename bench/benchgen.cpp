// Generates a hospital-sized data set for timing the check: masters of the real masters'
// sizes, indications, learned links, and a claim file of about 5,000 patients / 150,000 lines.
//
//   sorinel-benchgen DIR [--patients N] [--links N] [--plan]
//       writes the four database files and BENCH.UKE into DIR: 5,000 patients and 30,000
//       learned links unless told otherwise (a clinic that taught for years has ten times more)
//       --plan: also PLANNED.UKE, a month of as many patients whose items follow their diseases
//       (each disease has true drugs, procedures and a material, met with it on most claims,
//       among items met at random), and PLAN.txt, its true links as learning keys, one a line.
//       Everything else is written byte for byte as without it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/Sjis.h"
#include "data/DataFiles.h"
#include "dataset/DataSet.h"
#include "db/FileDatabase.h"

namespace {

// Builds everything from four in-memory masters: WriteMasters invents their codes and names, and
// each later step draws row indexes below these counts and looks the codes up, so the files agree
// with one another. The masters must therefore be filled before the indications, the links or
// either claim file. Uniform, Popular and Name share one generator, which makes the order of the
// steps part of the result, while WritePlannedMonth draws from its own.
constexpr int kDrugs = 20000, kProcedures = 10000, kDiseases = 27000, kMaterials = 1300;
// Indication i is written for drug i, so kIndications may not exceed kDrugs. The first kExemptions
// procedures are the exempt ones and the planned month draws its true procedures above them, so
// kExemptions must stay below kProcedures.
constexpr int kIndications = 15000, kExemptions = 300;

// The fixed seed makes runs of one build with the same options repeat. A draw added, dropped or
// moved shifts every later value taken from this generator.
std::mt19937 rng(20261216);

// Both ends are included, so an index into n rows needs hi = n - 1.
int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// Popular items are met far more often than rare ones, as in real claims.
int Popular(int n) {
    // Cubing pulls the draws towards index 0: with n = 20000, u = 0.5 gives 2500, so half of all
    // draws land in the first eighth of the rows. The min keeps the index in range should rounding
    // reach n.
    const double u = std::uniform_real_distribution<double>(0, 1)(rng);
    return std::min(n - 1, static_cast<int>(n * u * u * u));
}

std::vector<std::string> Characters() {
    const std::string pool =
        "錠散細粒液注射用軟膏貼付剤配合顆粒塩酸水和物腸溶徐放性口腔崩壊点眼鼻噴霧吸入坐"
        "炎症性慢急性疾患症候群障害不全硬化腫瘍感染潰瘍結石出血狭窄閉塞低下亢進異常肥大"
        "肝腎心肺胃腸脳骨関節皮膚血管神経筋肉眼耳鼻咽喉頭頸胸腹腰膝肩足手指歯口唇舌"
        "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモラリルレロン"
        "ドバビブベボパピプペポャュョッー";
    std::vector<std::string> chars;
    for (size_t i = 0; i < pool.size();) {
        // The lead byte gives the length in UTF-8: 0xE0 and above is taken as three bytes,
        // anything lower as two. A one-byte ASCII character added to the pool would swallow the
        // first byte of its neighbour.
        const size_t n = (static_cast<unsigned char>(pool[i]) >= 0xE0) ? 3 : 2;
        chars.push_back(pool.substr(i, n));
        i += n;
    }
    return chars;
}

// A UTF-8 name of `count` full-width characters (two bytes each in Shift_JIS).
std::string Name(int count) {
    // Split once, on the first call; the split draws no random numbers, so when it happens does
    // not affect the data.
    static const std::vector<std::string> chars = Characters();
    std::string s;
    for (int i = 0; i < count; ++i)
        s += chars[static_cast<size_t>(Uniform(0, static_cast<int>(chars.size()) - 1))];
    return s;
}

// One master table and the rows invented for it. codes and names start empty and are filled in
// step by WriteMasters, so one index gives the code and the name of the same row.
struct Master {
    const char* table;
    char kind;
    long firstCode;
    int rows, minChars, maxChars;
    std::vector<std::string> codes, names;
};

void WriteMasters(const std::filesystem::path& dir, std::vector<Master>& masters) {
    FileDatabase db((dir / kMasterFileName).string());
    db.BeginTransaction();
    for (Master& m : masters) {
        db.ExecSQL(masters::CreateMasterTable(m.table, masters::kShortMasterColumns));
        // A table name cannot be a bound parameter, so it is joined into the SQL; the row's own
        // values are bound.
        const std::string insert =
            std::string("INSERT INTO ") + m.table + " VALUES ('0', ?, ?, ?, ?, ?);";
        for (int i = 0; i < m.rows; ++i) {
            // Codes rise in steps of 7, leaving gaps between them: the drugs run from 610000001 to
            // 610139994.
            const long code = m.firstCode + i * 7L;
            const int chars = Uniform(m.minChars, m.maxChars);
            std::string name = Name(chars);
            // Disease codes are text padded to seven digits. The present ones, 1000001 to 1188994,
            // need no padding; a code of eight digits would make the unsigned subtraction wrap
            // round.
            m.codes.push_back(m.kind == 'B' ? std::string(7 - std::to_string(code).size(), '0') +
                                                  std::to_string(code)
                                            : std::to_string(code));
            m.names.push_back(name);
            const bool disease = m.kind == 'B';
            // The last three values depend on the kind: a disease row has its code as text, the
            // name's length and the name, the other kinds have the length, the name and an empty
            // text.
            db.ExecSQL(insert, {SqlParam::Text(std::string(1, m.kind)), SqlParam::Int(code),
                                SqlParam::Text(disease ? m.codes.back() : std::to_string(chars)),
                                SqlParam::Text(disease ? std::to_string(chars) : name),
                                SqlParam::Text(disease ? name : "")});
        }
    }
    db.Commit();
}

// The planned month, drawn from a generator of its own so that nothing else changes: every
// disease, when first met, gets two true drugs, two true procedures and one true material;
// a claim's diseases bring their true items most of the time, and popular items come at random
// besides, as in BENCH.UKE.
void WritePlannedMonth(const std::filesystem::path& dir, int patients, const Master& drugs,
                       const Master& procedures, const Master& diseases, const Master& materials) {
    std::mt19937 plan(20270127);
    // The same draws as Uniform and Popular, repeated here because those two advance the shared
    // generator.
    const auto uniform = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(plan);
    };
    const auto popular = [&](int n) {
        const double u = std::uniform_real_distribution<double>(0, 1)(plan);
        return std::min(n - 1, static_cast<int>(n * u * u * u));
    };
    // Holds row indexes into the masters, not codes. The two drugs, or the two procedures, are
    // drawn independently and can coincide; PLAN.txt then has the same key twice.
    struct Truth {
        size_t drugs[2], procedures[2], material;
    };
    // One slot per disease row, empty until a claim first names the disease. A disease never met
    // gets no truth and no line in PLAN.txt.
    std::vector<std::optional<Truth>> truths(diseases.codes.size());
    std::ofstream planFile(dir / "PLAN.txt", std::ios::binary | std::ios::trunc);
    std::string claim = "IR,1,13,1,1310000000,,ベンチ総合病院,202411,00,0312345678\n";
    for (int p = 0; p < patients; ++p) {
        // The record number counts from 1, the name and the last number from 0. That last number
        // starts at 200000 here and at 100000 in BENCH.UKE, so the two files share none up to
        // 100,000 patients.
        claim += "RE," + std::to_string(p + 1) + ",1112,202411,患者" + std::to_string(p) +
                 ",1,19700101,,,,,,," + std::to_string(200000 + p) + "\n";
        claim += "HO,06130000,1,1,10,1000\n";
        std::vector<std::string> items;
        // Disease lines go straight into the claim while items wait in a list, so all diseases of
        // a patient come before the items. A popular disease can be drawn twice for one patient;
        // it is then written twice and brings items twice.
        for (int k = uniform(3, 10); k > 0; --k) {
            const size_t d = static_cast<size_t>(popular(kDiseases));
            claim += "SY," + diseases.codes[d] + ",20240901,1,,,,\n";
            if (!truths[d]) {
                // Procedures past the exempt basic fees: a link to an exempt one teaches nothing.
                Truth t{};
                for (size_t& i : t.drugs)
                    i = static_cast<size_t>(uniform(0, kDrugs - 1));
                for (size_t& i : t.procedures)
                    i = static_cast<size_t>(uniform(kExemptions, kProcedures - 1));
                t.material = static_cast<size_t>(uniform(0, kMaterials - 1));
                truths[d] = t;
                // A key is item code, kind tag, disease code and SY, the shape the brain table
                // takes below: the first drug with the first disease gives 610000001IY-1000001SY.
                for (size_t i : t.drugs)
                    planFile << drugs.codes[i] << "IY-" << diseases.codes[d] << "SY\n";
                for (size_t i : t.procedures)
                    planFile << procedures.codes[i] << "SI-" << diseases.codes[d] << "SY\n";
                planFile << materials.codes[t.material] << "TO-" << diseases.codes[d] << "SY\n";
            }
            const Truth& t = *truths[d];
            // Three separate draws, so a disease brings 1.65 true items on average, and none about
            // one time in twenty (0.2 x 0.3 x 0.85).
            if (uniform(0, 99) < 80)
                items.push_back("IY,21,1," + drugs.codes[t.drugs[uniform(0, 1)]] + ",1,,14\n");
            if (uniform(0, 99) < 70)
                items.push_back("SI,11,1," + procedures.codes[t.procedures[uniform(0, 1)]] +
                                ",,100,1\n");
            if (uniform(0, 99) < 15)
                items.push_back("TO,40,1," + materials.codes[t.material] + ",1,24,1\n");
        }
        // Between 5 and 20 items unrelated to the diseases, against some 11 true ones on an
        // average claim. These procedures may be exempt: about 31 % of popular draws fall among
        // the first 300 of 10,000.
        for (int k = uniform(5, 20); k > 0; --k) {
            const int kind = uniform(0, 99);
            if (kind < 55)
                items.push_back("SI,11,1," +
                                procedures.codes[static_cast<size_t>(popular(kProcedures))] +
                                ",,100,1\n");
            else if (kind < 95)
                items.push_back("IY,21,1," + drugs.codes[static_cast<size_t>(popular(kDrugs))] +
                                ",1,,14\n");
            else
                items.push_back("TO,40,1," +
                                materials.codes[static_cast<size_t>(popular(kMaterials))] +
                                ",1,24,1\n");
        }
        // Without the shuffle the true items would all stand ahead of the random ones, grouped by
        // disease.
        std::shuffle(items.begin(), items.end(), plan);
        for (const std::string& item : items)
            claim += item;
    }
    claim += "GO," + std::to_string(patients) + ",99999999,99\n";
    std::ofstream out(dir / "PLANNED.UKE", std::ios::binary | std::ios::trunc);
    out << ClaimBytes(claim);
}

} // namespace

int main(int argc, char** argv) {
    int patients = 5000, links = 30000;
    const auto usage = [] {
        std::cerr << "usage: sorinel-benchgen DIR [--patients N] [--links N] [--plan]\n";
        return 2;
    };
    bool planned = false;
    // The flag is recognised only as the last argument and is then dropped, which leaves DIR
    // followed by pairs of flag and number.
    if (argc > 2 && std::string(argv[argc - 1]) == "--plan") {
        planned = true;
        --argc;
    }
    // argc counts the program and DIR, so it is even when each flag has its number: DIR --links
    // 100 makes 4.
    if (argc < 2 || argc % 2 != 0)
        return usage();
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i], number = argv[i + 1];
        // Only digits, and at most eight of them, so the number is never negative and fits an int
        // (99,999,999 at most) and stoi cannot throw. Zero is accepted, and a repeated flag takes
        // its last value.
        if ((flag != "--patients" && flag != "--links") || number.empty() || number.size() > 8 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return usage();
        (flag == "--patients" ? patients : links) = std::stoi(number);
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // Old databases go first so that rows of an earlier run cannot mix with the new ones; a file
    // that is not there is no error. The claim files need no removal, being truncated when opened,
    // but without --plan an earlier PLANNED.UKE and PLAN.txt stay.
    for (const char* f : {kMasterFileName, kLearnFileName, kIndicationFileName, kAutoStudyFileName})
        std::filesystem::remove(dir / f);

    // The order is relied on below, where the masters are picked out by position.
    std::vector<Master> masters = {
        {"iyakuhin", 'Y', 610000001, kDrugs, 6, 24, {}, {}},
        {"sinryoukoui", 'S', 111000110, kProcedures, 3, 30, {}, {}},
        {"syoubyoumei", 'B', 1000001, kDiseases, 2, 14, {}, {}},
        {"tokuteikizai", 'T', 700010000, kMaterials, 4, 30, {}, {}},
    };
    WriteMasters(dir, masters);
    const Master& drugs = masters[0];
    const Master& procedures = masters[1];
    const Master& diseases = masters[2];
    const Master& materials = masters[3];

    {
        // Indications name a few diseases, popular ones more often, among other words.
        FileDatabase db((dir / kIndicationFileName).string());
        db.BeginTransaction();
        db.ExecSQL(indications::kCreateSpine);
        // The indications go to the first 15,000 drugs, which are also the ones drawn most. The
        // same disease name can appear twice in one text.
        for (int i = 0; i < kIndications; ++i) {
            std::string text = Name(Uniform(4, 12));
            for (int k = Uniform(1, 5); k > 0; --k)
                text += "、" + diseases.names[static_cast<size_t>(Popular(kDiseases))];
            db.ExecSQL("INSERT INTO spine VALUES (?, ?);",
                       {SqlParam::Int(std::stol(drugs.codes[static_cast<size_t>(i)])),
                        SqlParam::Text(text)});
        }
        db.Commit();
    }
    {
        FileDatabase db((dir / kLearnFileName).string());
        db.BeginTransaction();
        db.ExecSQL(learned::kBrainTable.CreateInFile());
        db.ExecSQL(learned::kMusiTable.CreateInFile());
        // Both arrays are indexed by kind and must keep the same order: procedures, drugs,
        // materials.
        const char* tags[] = {"SI-", "IY-", "TO-"};
        const Master* items[] = {&procedures, &drugs, &materials};
        for (int i = 0; i < links; ++i) {
            // The second draw is made only when the first gives 5 or more, so the shares are 50 %
            // procedures, 45 % drugs and 5 % materials.
            const int kind = Uniform(0, 9) < 5 ? 0 : (Uniform(0, 9) < 9 ? 1 : 2);
            const Master& m = *items[kind];
            // Item and disease are drawn independently and pairs may repeat, so the number of
            // links asked for counts draws, not distinct links.
            const size_t item = static_cast<size_t>(Popular(m.rows));
            const size_t disease = static_cast<size_t>(Popular(kDiseases));
            db.ExecSQL("INSERT INTO brain VALUES (?, ?, ?);",
                       {SqlParam::Text(m.codes[item] + tags[kind] + diseases.codes[disease] + "SY"),
                        SqlParam::Text(m.names[item]), SqlParam::Text(diseases.names[disease])});
        }
        // Exempts the lowest rows, which Popular favours, so many procedure lines in the claims
        // meet an exemption.
        for (int i = 0; i < kExemptions; ++i)
            db.ExecSQL("INSERT INTO musi VALUES (?, ?);",
                       {SqlParam::Text(procedures.codes[static_cast<size_t>(i)] + "SI-"),
                        SqlParam::Text(procedures.names[static_cast<size_t>(i)])});
        db.Commit();
    }
    {
        FileDatabase db((dir / kAutoStudyFileName).string());
        // Both tables are left empty: the data set starts with nothing counted by the automatic
        // learning.
        db.ExecSQL(statistics::kAutoTable.CreateInFile());
        db.ExecSQL(statistics::kCountTable.CreateInFile());
    }

    std::string claim = "IR,1,13,1,1310000000,,ベンチ総合病院,202410,00,0312345678\n";
    // Starts at 1 for the IR line; each patient adds two for RE and HO and one per disease or
    // item, and the closing GO line is added when the total is printed.
    long lines = 1;
    for (int p = 0; p < patients; ++p) {
        claim += "RE," + std::to_string(p + 1) + ",1112,202410," + Name(Uniform(2, 7)) + ",1," +
                 std::to_string(Uniform(1930, 2020)) + "0101,,,,,,," + std::to_string(100000 + p) +
                 "\n";
        claim += "HO,06130000,1,1," + std::to_string(Uniform(1, 20)) + "," +
                 std::to_string(Uniform(100, 90000)) + "\n";
        lines += 2;
        for (int k = Uniform(3, 10); k > 0; --k, ++lines)
            claim += "SY," + diseases.codes[static_cast<size_t>(Popular(kDiseases))] +
                     ",20240901,1,,,,\n";
        // Items are drawn without regard to the patient's diseases, unlike in the planned month,
        // so a link or an indication joins the two only by chance, helped by popular rows being
        // favoured on both sides.
        for (int k = Uniform(10, 40); k > 0; --k, ++lines) {
            const int kind = Uniform(0, 99);
            if (kind < 55)
                claim += "SI,11,1," + procedures.codes[static_cast<size_t>(Popular(kProcedures))] +
                         ",," + std::to_string(Uniform(1, 900)) + ",1\n";
            else if (kind < 95)
                claim += "IY,21,1," + drugs.codes[static_cast<size_t>(Popular(kDrugs))] + "," +
                         std::to_string(Uniform(1, 9)) + ",,14\n";
            else
                claim += "TO,40,1," + materials.codes[static_cast<size_t>(Popular(kMaterials))] +
                         ",1,24,1\n";
        }
    }
    claim += "GO," + std::to_string(patients) + ",99999999,99\n";
    std::ofstream out(dir / "BENCH.UKE", std::ios::binary | std::ios::trunc);
    out << ClaimBytes(claim);
    if (planned)
        WritePlannedMonth(dir, patients, drugs, procedures, diseases, materials);
    std::cout << "wrote " << dir.string() << ": " << lines + 1 << " claim lines, " << patients
              << " patients\n";
    return out ? 0 : 1;
}
