#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "claim/Claim.h"

class DataSession;

// The name an item gets when its master lacks the code: "診療行為エラー", "医薬品エラー" or
// "特定機材エラー" followed by the code.
std::string ItemNameNotFound(ItemKind kind, const std::string& code);

// What the code masters (analyzE3.dll) and the indications (analyzE4.dll) say of a code: names,
// the procedures' places among additions, the same drug of other makers, a drug's indication.
// Every question reads at most one row through an index, the code bound as a number. Between
// Remember and Forget (a pass, which reads these files in one read transaction) each answer is
// kept by code, since the same question has the same answer there.
class MasterNames {
public:
    explicit MasterNames(DataSession& session) : session_(session) {}

    // A disease's name (Shift_JIS): "例外コード" for 0000999 (never looked up), the master's
    // name, or the code itself when the master lacks it.
    std::string DiseaseName(const std::string& code);
    // Whether analyzE3.dll has the modifier master, which only an import makes. Asked afresh
    // each time: an import from the window makes it while the session is open.
    bool HasModifierMaster();
    // A modifier's name: the modifier master's, or "（修飾語<code>）" when it lacks the code. Ask
    // only when HasModifierMaster().
    std::string ModifierName(const std::string& code);
    // An item's name: the master's, or ItemNameNotFound.
    std::string ItemName(ItemKind kind, const std::string& code);

    // What the procedure master says of a procedure's place among additions: the addition code
    // it shares with its base (column 38 注加算コード, "0" or empty for none), whether it is an
    // addition under that code (column 39 注加算通番 other than 0) rather than a base, and the
    // age additions it lists as a base (columns 102, 105, 108, 111, the codes of the four
    // age ranges of columns 100-111). Empty for a code the master lacks.
    struct AdditionFacts {
        std::string group;
        bool addition = false;
        std::vector<std::string> ageAdditions;
    };
    AdditionFacts ProcedureAdditions(const std::string& code);
    // Whether the procedure master has those columns: an official master imported has them, a
    // short one (the data-set tool's, the benchmark's) has not.
    bool HasAdditionColumns();

    // The other drugs with the drug's general-name code (column 37 of the drug master: the same
    // ingredient, form and strength of another maker), by code; none for a drug without one, a
    // code the master lacks, or a master without the column (one made by hand).
    const std::vector<std::string>& SameDrugs(const std::string& drugCode);

    // The drug's indication text (Shift_JIS), or "データが不足している場合" when it has none.
    std::string Indication(const std::string& drugCode);

    void Remember() { memo_.emplace(); }
    void Forget() { memo_.reset(); }

private:
    using Answers = std::unordered_map<std::string, std::string>;
    struct Memo {
        Answers diseases, procedures, drugs, materials, indications;
        std::unordered_map<std::string, AdditionFacts> additions;
        std::optional<bool> additionColumns, generalNameColumn;
        std::unordered_map<std::string, std::vector<std::string>> sameDrugs;
    };

    std::string Name(const char* sql, const std::string& code, const std::string& notFound);
    template <class Ask>
    std::string Remembered(Answers Memo::*answers, const std::string& code, Ask ask);
    std::vector<std::string> AskSameDrugs(const std::string& drugCode);

    DataSession& session_;
    std::optional<Memo> memo_;
    // Outside a pass: the answer to the last question.
    std::vector<std::string> sameDrugs_;
};
