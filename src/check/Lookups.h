#pragma once

#include <string>
#include <vector>

#include "claim/Claim.h"
#include "db/SqlParam.h"

class DataSession;

// What the check, the view and the automatic learning ask of the data files, over the three
// long-lived connections of a session: names from the code masters, the learned links and
// exemptions, the drugs' indications, and the links the check derives. Every lookup asks for
// at most one row through an index; values are bound, codes as the number of their digits.
// Failures raise ESQLiteException, or DataFileUnusable for a file that failed at start-up.
class Lookups {
public:
    explicit Lookups(DataSession& session);

    DataSession& Session() { return session_; }

    // A disease's name (Shift_JIS): "例外コード" for 0000999 (never looked up), the master's
    // name, or the code itself when the master lacks it.
    std::string DiseaseName(const std::string& code);
    // Whether analyzE3.dll has the modifier master, which only an import makes. Asked afresh each
    // time: an import from the window makes it while the session is open.
    bool HasModifierMaster();
    // A modifier's name: the modifier master's, or "（修飾語<code>）" when it lacks the code. Ask
    // only when HasModifierMaster().
    std::string ModifierName(const std::string& code);
    // An item's name: the master's, or "診療行為エラー", "医薬品エラー" or "特定機材エラー"
    // followed by the code.
    std::string ItemName(ItemKind kind, const std::string& code);

    bool IsExempt(const std::string& exemptionKey);
    bool IsLinked(const std::string& learningKey);

    // The drug's indication text (Shift_JIS), or "データが不足している場合" when it has none.
    std::string Indication(const std::string& drugCode);

    // A link the check found in an indication text: the key and the names (Shift_JIS).
    struct DerivedLink {
        std::string key, drugName, diseaseName;
    };
    // Stores the links into brain in one transaction; a failure stores none of them.
    void StoreDerivedLinks(const std::vector<DerivedLink>& links);

    // On: every statement prepared per use and the passes without their read batch. Only the
    // benchmark turns it on, to time the straightforward way.
    void SetStraightforward(bool on);
    bool Straightforward() const { return straightforward_; }

private:
    std::string Name(const char* sql, const std::string& code, const std::string& notFound);
    bool KeyExists(const char* sql, const std::string& key);

    DataSession& session_;
    bool straightforward_ = false;
    SqlParams keyParam_{SqlParam::Text("")}; // reused: a pass asks a million keys
};
