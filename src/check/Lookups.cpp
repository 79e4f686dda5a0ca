#include "Lookups.h"

#include <stdexcept>

#include "claim/ClaimFile.h"
#include "data/Session.h"

Lookups::Lookups(DataSession& session, CheckRules rules)
    : session_(session), rules_(rules), names_(session), keys_(session), store_(session, keys_) {}

Lookups::~Lookups() = default;

void Lookups::AskAhead(const Claim& claim) {
    if (!rules_.sameDrug)
        return keys_.AskAhead(claim, {});
    keys_.AskAhead(claim, [this](const std::string& drugCode) -> const std::vector<std::string>& {
        return names_.SameDrugs(drugCode);
    });
}

void Lookups::ForgetKeptKeys() { keys_.ForgetKept(pass_ != nullptr); }

void Lookups::SetStraightforward(bool on) {
    straightforward_ = on;
    store_.CommitEachStore(on);
    session_.SetReuseStatements(!on);
}

std::size_t Lookups::EstimatedLookups(const ClaimFile& file) {
    std::size_t lookups = 0;
    for (int p = 0; p < file.PatientCount(); ++p) {
        std::size_t diseases = 0, items = 0;
        for (std::size_t n = file.FirstLine(p) + 1; n < file.EndLine(p); ++n) {
            const std::string_view type = file.Lines()[n].substr(0, 3);
            if (type == "SY,")
                ++diseases;
            else if (type == "SI," || type == "IY," || type == "TO,")
                ++items;
        }
        lookups += items * (diseases + 1);
    }
    return lookups;
}

Lookups::Pass::Pass(Lookups& lookups, std::size_t expectedLookups) : lookups_(lookups) {
    if (lookups_.pass_)
        throw std::logic_error("A pass over claims is already running on these lookups");
    if (!lookups_.straightforward_) {
        batch_ = std::make_unique<ReadBatch>(lookups_.session_);
        lookups_.keys_.BeginPass(expectedLookups);
    }
    // Only a pass that began is one: a failure above leaves the lookups as they were.
    if (!lookups_.straightforward_)
        lookups_.names_.Remember();
    lookups_.pass_ = this;
    lookups_.store_.BeginPass();
}

Lookups::Pass::~Pass() {
    if (lookups_.pass_ == this)
        lookups_.EndPass(false);
}

void Lookups::Pass::Finish() { lookups_.EndPass(true); }

bool Lookups::Pass::HasSnapshot() const { return lookups_.keys_.HasSnapshot(); }

void Lookups::EndPass(bool commit) {
    // However the last try ends, the pass is over; what it could not store is derived again by
    // a later check.
    struct Over {
        Lookups& l;
        ~Over() {
            l.keys_.EndPass();
            l.names_.Forget();
            l.pass_ = nullptr;
            // After the keys' end: a batch rolled back here leaves them stale for the next pass.
            l.store_.EndPass();
        }
    } over{*this};
    if (commit)
        store_.FinishPass();
}
