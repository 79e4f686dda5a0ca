// sorinel-cli: the claim check without windows, for scripted monthly runs.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/Options.h"
#include "app/cli/Runner.h"
#include "common/Version.h"
#include "data/DataFolder.h"
#include "data/ServerSetting.h"
#include "db/DatabaseError.h"
#include "db/ServerWait.h"

namespace {

// Shown word for word apart from the %DATADIR% mark, which Usage() fills in. The delimiter "usage"
// is needed: the text itself holds a parenthesis followed by a quote, as in "8830052 腰痛症の疑い (3)",
// which would end a plain raw string there. Being raw, it can also show \N, \t and \xHH without
// doubled backslashes. The options are read by ParseOptions, not from this text, so a changed
// option has to be changed in both. The closing paragraph on exit status restates kExitOk,
// kExitUnbacked and kExitFailed, so it must follow them.
const char* const kUsage =
    R"usage(usage: sorinel-cli init [--data-dir DIR]
       sorinel-cli check [--data-dir DIR] [--server URL] [--detail [--candidates]]
                         [--encoding utf-8|cp932]
                         [--report PDF] [--no-additions-rule] [--no-suspected-rule]
                         [--no-same-drug-rule] FILE...
       sorinel-cli check [--data-dir DIR] [--server URL] --csv [--report PDF]
                         [--no-additions-rule] [--no-suspected-rule] [--no-same-drug-rule] FILE
       sorinel-cli list FILE
       sorinel-cli month-items [--data-dir DIR] [--server URL]
                               [--link ITEM DISEASE | --exempt ITEM] [--yes]
                               [--no-additions-rule] [--no-suspected-rule]
                               [--no-same-drug-rule] FILE...
       sorinel-cli import-masters [--data-dir DIR] [--full|--update] FILE...
       sorinel-cli import-indications [--data-dir DIR] FILE
       sorinel-cli exempt-basic-fees [--data-dir DIR] [--server URL] [--remove]
       sorinel-cli exempt-common-fees [--data-dir DIR] [--server URL] [--remove]
       sorinel-cli exempt-injection-fees [--data-dir DIR] [--server URL] [--remove]
       sorinel-cli exempt-imaging-fees [--data-dir DIR] [--server URL] [--remove]
       sorinel-cli exempt-inclusive-fees [--data-dir DIR] [--server URL] [--remove]
       sorinel-cli exempt-all-groups [--data-dir DIR] [--server URL] [--remove]
       sorinel-cli learned list [--data-dir DIR] [--server URL] [--encoding utf-8|cp932]
       sorinel-cli learned groups [--data-dir DIR] [--server URL]
       sorinel-cli learned export [--data-dir DIR] [--server URL] FILE
       sorinel-cli learned import [--data-dir DIR] [--server URL] FILE
       sorinel-cli learn [--data-dir DIR] [--server URL] [--encoding utf-8|cp932] [--again]
                         [--kinds drugs,procedures,materials] [--no-additions-rule]
                         [--no-suspected-rule] [--no-same-drug-rule] FILE
       sorinel-cli proposals [--data-dir DIR] [--server URL] [--encoding utf-8|cp932]
                             [--register [--lines N,N,...] | --skip | --reset]
       sorinel-cli server init|upload|status [--data-dir DIR] [--server URL]
       sorinel-cli server download [--data-dir DIR] [--server URL] [--replace]

The data folder holds analyzE3.dll (code masters), data.dll (learned links and exemptions),
analyzE4.dll (drug indications) and AutoStudy.SQ3 (automatic-learning statistics). It is the
folder given with --data-dir; otherwise the program's own folder when it holds any of them or
can be written (an installed program's never); otherwise $XDG_DATA_HOME/sorinel
(~/.local/share/sorinel). Here and now that is:
  %DATADIR%

What the clinic teaches (data.dll) and the automatic learning's statistics (AutoStudy.SQ3) may
live on a PostgreSQL server that every terminal shares instead: check, month-items, learned,
learn, proposals, the exempt-... commands and server take --server URL
(postgresql://USER@HOST:PORT/DATABASE, with options such as ?sslmode=require); without it,
$SORINEL_SERVER; else Server= in ~/.config/sorinel/sorinel.conf; else none. The password comes
from ~/.pgpass or the URL and is never printed. There the tables brain, musi and musi_group
stand for data.dll, Auto, CountIY and Months for AutoStudy.SQ3; "server init" makes them, and
no other command makes a table there (one that is missing is said, naming "server init"). The
masters and the indications stay files of the data folder. A terminal whose data.dll holds
links or exemptions of its own that the server setting leaves unused is told so once, on
standard error.
A server that gives no answer for 30 seconds (connecting, or to any statement) is given up: the
command says that it does not answer and exits 2. The seconds: $SORINEL_SERVER_TIMEOUT, else
ServerTimeout= in ~/.config/sorinel/sorinel.conf (0.1 to 3600).

init    Makes whichever of the four files is missing, with its tables and indexes and no
        row; a file that is there is never touched. Says what it made.
check   Checks every patient of the claim file FILE as the desktop program does when it opens
        the file: prints the summary (lines, patients), then one verdict line per patient
        ("○" every item backed, "病名もれ" at least one not, "対象外" not checked: the claim
        holds records that the check does not read and that may carry points, such as DPC's
        CD or a record whose type is written wrongly, shown in quotes, noted on standard
        error). Links found in drug indications are stored in data.dll on the way, as in the
        desktop program; those that another program's lock kept out are noted, and a later
        check stores them. Only medical (医科) claim files are checked: a dental, pharmacy
        or other file, as its IR record says, is refused before anything is opened.
        Several files (a month's 社保 and 国保 files, say) are checked in turn, each after a
        line "[file] FILE"; one that cannot be read is said on standard error and the others
        are checked.
          --data-dir DIR   the data folder (default: the one above)
          --server URL     the learned links in brain, musi and musi_group on the server;
                           links found in indications are stored in brain there
          --detail         after the verdicts, per patient what the individual view shows:
                           [patient] N, [basic], [sy], [si], [iy], [to] and the [selected]
                           line of each item list (-1: none)
          --candidates     with --detail: after each item list, per unbacked item a line
                           "[candidates] N" (N its line in the list) and the diseases that
                           would back it, best first, five at most: its own links taught
                           (学習済み), the same drug's of another maker (同一成分), the
                           statistics (統計), its indication (効能効果)
          --encoding E     utf-8 (default; a byte that is no character, such as half a
                           character cut by a column, prints as "?") or cp932 (the bytes as
                           built)
          --csv            instead of the summary and verdicts, the result as CSV (UTF-8
                           with a byte-order mark): a header, one row per unbacked item
                           (chart number, name, verdict, kind SI/IY/TO, code, item name,
                           points, count, 候補病名: the diseases that would back it, as
                           --candidates finds them), one row per patient without any, one row per
                           patient not checked (対象外, the record types not read); for example
                           sorinel-cli check --csv FILE > result.csv; one file only
          --no-additions-rule
                           every addition checked by itself: without it (and unless
                           AdditionsRule=off in ~/.config/sorinel/sorinel.conf), a procedure
                           that the procedure master makes an addition of another procedure
                           of the same claim (乳幼児加算 of a test, say) is backed when that
                           base is, and shows "（基本項目に従う）"; the bases of the
                           addition's own unit (the lines up to the one with the points)
                           decide, others on the claim only when its unit has none
          --no-suspected-rule
                           a suspected disease backs every item: without it (and unless
                           SuspectedRule=off in ~/.config/sorinel/sorinel.conf), a disease
                           with the modifier 8002 "の疑い" or 8008 "疑似症" backs only items
                           charged as tests, pathology or imaging (診療識別 60, 70, or empty
                           below such a line); another item only such diseases name is
                           "病名もれ" and shows "（疑い病名のみ）"
          --no-same-drug-rule
                           a drug is backed by what was taught for its own code only:
                           without it (and unless SameDrugRule=off), a link or exemption of a
                           drug also backs every drug with the same general-name code of the
                           drug master (column 37: the same ingredient, form and strength of
                           another maker), which then shows "（同一成分：<that drug>）"
          --report PDF     also writes the month report ("病名もれ一覧") as a PDF: per file a
                           header (the file, the clinic and its code, the months of treatment
                           and of the claim, the day of printing, the counts), then every
                           "病名もれ" patient with its diseases and the items no disease backs
                           (kind, code, name, points, count), each with a line to write the
                           disease to add, and the patients not checked; with several files one
                           PDF, each file from a new page, the first page naming the files that
                           were not checked and why. Needs no display. Not written when no file
                           was checked; a PDF that was there stays then
list    Prints the summary of FILE and every patient's name.
month-items
        The items that no disease backs, each once, over every patient of the claim files
        FILE... together (a month's 社保 and 国保 files), read as check reads them (links found
        in indications are stored on the way): the table of the desktop program's
        まとめて学習, tab-separated, in UTF-8. The header row, kind, code, name, patients,
        diseases (tab-separated), then per item its row number (from 1), kind (SI, IY, TO), code, name, how
        many patients have it unbacked (each once), then, one column each, the diseases it
        stands beside on those claims: the disease code, a blank, the name as the individual
        view names it (modifiers and written names whole), a blank and how many of those
        patients have it, "8830052 腰痛症の疑い (3)"; most frequent first, ties by code; none
        when its patients have no disease. Rows go by patients, most first, then by kind (SI,
        IY, TO) and code. A claim that is not checked (対象外) counts as well. A file that
        cannot be read, holds no medical claims or no patient is said, and nothing else is
        done.
          --link ITEM DISEASE
                           first stores the link of the item to the disease of code DISEASE
                           among its own, as the learning dialog stores it: it backs the item
                           on every claim with that disease code; then prints the table again.
                           ITEM is KIND:CODE (SI:160062610; the kind as the table shows it),
                           which names the item whatever its row, or a row number, which names
                           whatever stands there now (another terminal may have taught since
                           the table was printed). Standard output first says what was stored:
                           "linked", kind, code, name and the disease (its code, a blank, its
                           name), tab-separated. The uncoded disease 0000999 (例外コード) needs
                           --yes: linked to it, the item is backed on every claim with any
                           uncoded disease, whatever its written name
          --exempt ITEM    first stores the item (KIND:CODE or a row, as for --link) as one
                           that needs no disease (学習不要, for every patient to come), saying
                           "exempted", kind, code and name on standard output; then prints the
                           table again. A drug, a material or an item with diseases beside it
                           needs --yes: without it, standard error says how many patients of
                           FILE... have the item and would no longer be checked for it
          --yes            confirms such a --link or --exempt, as the window's question does
          --server URL     the learned data on the server, as for check
          --no-additions-rule, --no-suspected-rule, --no-same-drug-rule
                           as for check; a suspected disease stands beside the items it may
                           back only
        A row or an item the table does not have, a disease that is not the item's, or a choice
        that needs --yes without it, is refused with exit status 2, and nothing is stored. Exit
        status 0 when no row is left, 1 when one is. What was stored is deleted again in the
        review window.
import-masters
        Imports official code master files (drugs, procedures, disease names, special
        materials, and the modifiers of disease names; recognised by their content) into
        analyzE3.dll, each file in one
        transaction; prints per master the rows before, inserted, updated, deleted and after.
        A file with rows of change kind 0 replaces its table, any other is applied as an
        update by code. After a procedure master, while a group of exemptions is not applied,
        a note on standard error says that exempt-all-groups exempts the fees that need no
        disease.
          --data-dir DIR   where analyzE3.dll is or is to be created (default: the
                           data folder above)
          --full           every file replaces its table
          --update         every file is applied as an update
import-indications
        Replaces the drug indications (table spine of analyzE4.dll) with FILE: per line a
        drug code and the indication text, comma- or tab-separated, UTF-8 or CP932.
          --data-dir DIR   where analyzE4.dll is or is to be created
exempt-basic-fees
        Stores, for every basic fee of the imported procedure master (section A of the fee
        schedule: 初診料, 再診料, ...), the exemption "学習不要" would store, skipping those
        already stored; says how many it added. They are noted as the group basic-fees.
          --server URL     into musi and musi_group on the server
          --remove         instead, deletes the exemptions the group stored and its notes;
                           an exemption stored otherwise (by the clerk, before or after)
                           stays
exempt-common-fees
        The same for the group common-fees: the fees charged without a disease of their own,
        by section of the procedure master: D026 (検体検査判断料, 検体検査管理加算), D400
        (血液採取), F000 (調剤料), F100 (処方料), F400 (処方箋料, 一般名処方加算), F500
        (調剤技術基本料), B011-3 (薬剤情報提供料); not 特定疾患処方管理加算 and
        抗悪性腫瘍剤処方管理加算, which a disease must back.
          --server URL     into musi and musi_group on the server
          --remove         takes the group back, as above
exempt-injection-fees
        The same for the group injection-fees (注射の手技料): the technique of an injection,
        whose drug is the item a disease must back: G000 皮内、皮下及び筋肉内注射 and the
        additions that follow the drug, G001 静脈内注射, G002 動脈注射, G004 点滴注射, G005
        中心静脈注射, G006; not 外来化学療法加算, the injections into a site (腱鞘内注射,
        関節腔内注射, ...) or the insertion of a catheter.
exempt-imaging-fees
        The same for the group imaging-fees (画像の診断・管理料): what follows the imaging it
        belongs to: the additions of E000 (電子画像管理加算, 画像診断管理加算, ...), E001
        写真診断, E102 核医学診断, E203 コンピューター断層診断; not 透視診断 or the reading of
        another clinic's images.
exempt-inclusive-fees
        The same for the group inclusive-fees (包括診療料): 小児科外来診療料 and
        小児かかりつけ診療料 with their time additions; not 小児抗菌薬適正使用支援加算 or
        地域包括診療料, which a disease must back.
exempt-all-groups
        Applies every group above in turn and says how many each added; with --remove takes
        every group back.
          --server URL     into musi and musi_group on the server
          --remove         takes every group back
learned list
        Prints what the review window shows: the learned links (item--disease) under
        "学習済み項目", then the items that need no disease under "学習不要項目（傷病名不要項目）":
        the clerk's own, then each group's under its name and size, indented.
learned groups
        Prints each group of exemptions that is applied: its id, how many exemptions it
        noted, its name.
learned export
        Writes every learned link and exemption of data.dll into FILE, losslessly, as UTF-8
        tab-separated text: the header "table, c1, c2, c3", then one row per link (brain, key,
        item, disease), per exemption (musi, key, item) and per group's note (musi_group, key,
        item, group); \N is NULL, \\, \t, \n, \r and \xHH escape a backslash, tab, line
        feed, carriage return and a byte that is no UTF-8. The three tables are read as one
        snapshot, so an export while a group is applied holds all of it or none.
learned import
        Adds the rows of such a FILE that data.dll lacks (a row is there when all its values
        are equal), in one transaction; a group's note only with the exemption it belongs
        to, so that an exemption data.dll held already stays as it was. A malformed FILE is
        refused naming the line, and then nothing is written. Prints how many rows were added
        and how many were there already. Into a server, a value that is no UTF-8 text goes as
        the file writes it (\xHH), said on standard error.
          --data-dir DIR   where data.dll is (default: the data folder above)
          --server URL     for every learned command: the server's brain, musi and musi_group
                           instead of data.dll
learn   The automatic learning's pass over the claim file FILE, as "レセプト読み込み" does:
        every drug that nothing backs is scored against the diseases of its claim in
        AutoStudy.SQ3 and counted (links derived from indications are stored on the way), and
        the month is recorded in its table Months (the file's name, the SHA-256 of its bytes,
        followed by SI- or TO- for procedures or materials, when) in the same transaction. A
        file whose bytes were counted before for a kind, under any name, is said on standard
        error ("already counted on ...") and counts nothing of that kind: running learn again
        after a failure, whether or not the month had gone in, counts it once. Exit status 0
        all the same. Then prints what the window shows: the proposed item (a drug by its name,
        a procedure or material after "［診療行為］" or "［特定機材］"; or "自動学習終了"),
        then per proposed disease its line ("disease - score", "+" when the disease rule chose
        it), a tab, 1 when the line is selected, 0 when not, a tab, and what the score rests
        on ("3人・2か月": the patients whose claims scored it, each once per pass, and the
        passes that did; empty for a score of an earlier version, which kept no count). A
        disease the item is linked to already is not proposed; an item whose every line is
        is passed over. A line resting on a single patient is never selected.
          --again          count a month counted before once more (its scores add again)
          --kinds K,K,...  what is gathered: drugs, procedures, materials, in any order
                           (default: drugs alone, as earlier versions); each kind is scored
                           and proposed apart from the others
          --no-additions-rule, --no-suspected-rule, --no-same-drug-rule
                           as for check: the pass scores exactly the items check leaves
                           unbacked; its statistics stay per drug code
          --server URL     Auto, CountIY and Months on the server (brain, musi and musi_group
                           for the links)
proposals
        Prints the same for the statistics as they stand. First, when asked:
          --register       store the selected lines as learned links ("登録"); the drug
                           leaves the proposals, its scores stay. When no line is selected
                           (none computed, or --lines ""), nothing is stored or dropped: said
                           on standard error, exit status 2
          --lines N,N,...  with --register: exactly these lines, counted from 0, instead of
                           the computed selection
          --skip           drop the drug, its scores and its count ("次項目")
          --reset          erase all statistics ("データリセット"), the months counted too;
                           prints "データなし"
          --server URL     as for learn
        Both need all four database files in the data directory (with a server, the masters
        and the indications there, the rest on the server).
The server commands take --server URL (or the setting above) and are the server owner's work.
server init
        Makes on the server whichever table is missing, with its indexes, in one transaction:
        brain, musi and musi_group (the learned data), Auto, CountIY and Months (the
        statistics, with the months counted), Identity (the server's own random id) and
        Uploads (the folders whose statistics were uploaded); refuses a database that holds a
        table of one of these names that sorinel did not make. Run it again after an update:
        it makes only what is missing, the columns a later version added included (Auto's
        c5 and c6, the support of a score: "made the columns c5, c6 of Auto").
server upload
        Copies the data folder's data.dll, and its AutoStudy.SQ3 when there is one, into the
        server in one transaction, each file read as one snapshot: links, exemptions and
        groups' notes the server lacks (as learned import adds them); the statistics once per
        folder: the folder's id (made in its AutoStudy.SQ3, table Identity, when first needed)
        is recorded in Uploads, scores (with their support: unknown on either side, unknown in
        the sum) and counts are added to the server's rows of the same key (new keys added as
        rows) and the months counted merged. The same folder uploaded again, or a folder
        downloaded from this server, adds no statistics. A value that is no UTF-8 text goes as
        learned export writes it (\xHH), said on standard error with its row.
server download
        Copies the server's brain, musi, musi_group, Auto, CountIY and Months, and its
        Identity, into the data folder's data.dll and AutoStudy.SQ3 (made when missing): the
        server read as one snapshot, both files written in one transaction. A folder whose
        files hold learned rows or statistics is refused, naming them, and nothing is written.
          --replace        replace what the folder's two files hold with the server's
server status
        Prints the server (without its password) and each table with its rows, counted in one
        snapshot, and the columns a table lacks that server init adds; exit status 2 when a
        table or such a column is missing.

A claim file written in UTF-8 instead of Shift_JIS is read converted, with a note on standard
error.

Exit status: 0 no patient "病名もれ" (check: every one "○" or "対象外"; month-items: no row)
or the import done; 1 at least one "病名もれ" (month-items: a row left); 2 an error (its
message on standard error), for check, month-items and learn also a file of another kind than
medical claims, for check and month-items a file without any patient (no RE record: no claim
file). With several claim files, check answers the worst of the files'.
)usage";

// Builds the help text at the moment it is asked for, because the folder it names depends on the
// machine and the environment it runs in. main sends it to standard output for --help and to
// standard error after a command line that could not be understood.
std::string Usage() {
    // A copy of its own, since the literal cannot be changed and the folder's path is seldom as
    // long as the mark it replaces.
    std::string usage = kUsage;
    const std::string mark = "%DATADIR%";
    // Replaces the first mark found, and the two blanks before it stay as the indent. The mark
    // must remain in kUsage: without it find returns npos, and replace throws std::out_of_range
    // instead of printing any help. The nullopt stands for no folder given, so the path shown is
    // the default one, even when --data-dir is on the same command line as --help.
    usage.replace(usage.find(mark), mark.size(), DataDirFor(std::nullopt).string());
    return usage;
}

// Hands the parsed options to the function of the named command and returns its status unchanged.
// It catches nothing: a command reports a failure either by the status it returns or by an
// exception that main turns into a message and status 2. The note on unused local data comes
// first, so it stands on standard error ahead of what the command says there, and an exception
// from it keeps the command from starting.
int Run(const Options& o) {
    // The server's own commands move or show the data themselves.
    if (o.place.OnServer() && o.command != "server")
        TellUnusedLocalData(o.place, std::cerr);
    // Answers kExitOk whenever it returns, so a failed import is known by its exception. When one
    // of the imported tables is sinryoukoui, the command ends with a look at the exemption groups
    // not applied yet; a failure of that look is dropped and does not change the status.
    if (o.command == "import-masters")
        return RunImportMastersCommand(o);
    // Takes one file (o.file), where import-masters takes a list (o.files).
    if (o.command == "import-indications")
        return RunImportIndicationsCommand(o);
    // One command name for list, groups, export and import; which of them is meant is settled
    // behind this call, not here.
    if (o.command == "learned")
        return RunLearnedCommand(o);
    // Can answer kExitFailed without an exception: after making the missing files it checks the
    // folder's data files, and a problem found in one of them is described on standard error and
    // gives status 2. A script may therefore see "made ..." lines and a failure from the same run.
    if (o.command == "init")
        return RunInitCommand(o);
    // Stands for the whole family of exempt-... names, so a new group needs no branch here. The
    // function behind it handles exempt-all-groups by itself and cuts the seven characters of
    // "exempt-" off any other name to get the group's id: "exempt-imaging-fees" becomes
    // "imaging-fees". The test must therefore accept just names with that beginning.
    if (IsExemptionGroupCommand(o.command))
        return RunExemptionGroupCommand(o);
    // Two commands with one entry: proposals prints what learn prints after its pass, for the
    // statistics as they stand. The callee receives the whole Options and can tell the two apart
    // by o.command.
    if (o.command == "learn" || o.command == "proposals")
        return RunLearnCommand(o);
    // Chooses a second time, by o.serverAction. This is the command left out of the note at the
    // top of this function; upload is the very step that note recommends, and download writes to
    // the local files.
    if (o.command == "server")
        return RunServerCommand(o);
    // Its status 1 means that a row is left in the table, not that something failed, so a caller
    // must not treat every status other than 0 as an error.
    if (o.command == "month-items")
        return RunMonthItemsCommand(o);
    // The last choice has no test of its own for list: any name that matched nothing above runs
    // RunListCommand. A new command therefore needs its branch before this line, or it would be
    // taken for list without a word. As with month-items, status 1 from check is a finding about
    // the claims and not a failure.
    return o.command == "check" ? RunCheckCommand(o) : RunListCommand(o);
}

} // namespace

// Goes through four stages: a search for --help and --version, the parsing of the options, the
// command itself, and a last check that the output was written. Status 0 or 1 comes from the
// command's own answer; 2 comes from the command, from either handler below, or from the last
// check, which has the final say over the others.
int main(int argc, char** argv) {
    // Has to come before the first use of the standard streams, since its effect after any input
    // or output is left to the implementation. From here on std::cout keeps its own buffer, apart
    // from that of C's stdout: text written with printf could appear out of order among the lines
    // printed here, so output should stay with the C++ streams.
    std::ios::sync_with_stdio(false);
    // Looks through the whole line before ParseOptions sees it, so help is given even when the
    // rest is wrong or incomplete: "sorinel-cli check --detail --help" prints the usage although
    // no FILE is named. Counting starts at 1 to pass over the program's name. The first match from
    // the left decides, so "--version --help" prints the version.
    for (int i = 1; i < argc; ++i) {
        // Compares whole arguments and knows nothing of their role. A "--help" that stands where
        // an option expects its value, as in "--report --help", is taken as a request for help,
        // and a file of that name has to be given in another form, such as "./--help". Something
        // like "--helpful" does not match and goes on to ParseOptions.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            // Goes to standard output, because here the help is the result asked for and may be
            // piped into a pager. After a usage error the same text goes to standard error.
            std::cout << Usage();
            return kExitOk;
        }
        // Answered before any options are parsed or a server is thought of, so the version can be
        // asked for on a terminal whose settings are incomplete.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "sorinel-cli " << kVersion << "\n";
            return kExitOk;
        }
    }
    // Declared outside the try so that it lives on to the check of the output. Run or one of the
    // two handlers sets it before it is read there.
    int status = kExitOk;
    try {
        // Parsing is finished before any command starts, so a UsageError raised here means that no
        // command has touched a file or a server. The result is const: the commands share one set
        // of options and cannot change it for one another.
        const Options options = ParseOptions(argc, argv);
        // Set before Run, so that the command's first connection already has the limit. It is
        // asked for when the learned data is on a server and not otherwise, so a command on local
        // files does not depend on the timeout setting. As the help says, the value is 30 seconds
        // unless $SORINEL_SERVER_TIMEOUT or ServerTimeout= gives another from 0.1 to 3600.
        if (options.place.OnServer())
            SetServerTimeout(ServerTimeoutFor());
        // The command's own 0, 1 or 2 is kept as it is; it is not yet the exit status, since the
        // output may still sit in the buffer.
        status = Run(options);
    } catch (const UsageError& e) {
        // Handlers are tried in the order they are written, so this one stays before that for
        // std::exception; the other way round, a UsageError derived from it would lose the usage
        // text. The message comes first, then an empty line and the help. Both go to standard
        // error, so a result redirected to a file, as in "check --csv > result.csv", is not filled
        // with help.
        std::cerr << "sorinel-cli: " << e.what() << "\n\n" << Usage();
        status = kExitFailed;
    } catch (const std::exception& e) {
        // Sends out the lines the command had printed before it failed, so that on a terminal they
        // stand above the message and show how far the work came. If this flush fails, the stream
        // keeps its error state and the check below notices it.
        std::cout.flush();
        // FailureText makes the message here just as it does in WithSession, so a failure reads
        // the same whether it was caught around a session or got as far as main.
        std::cerr << FailureText(e) << '\n';
        // Set even when part of the result was printed: a script must not take the lines above the
        // failure for a complete answer.
        status = kExitFailed;
    }
    // What a script reads must be there whole: output that could not be written (a full disk,
    // a closed pipe) is a failure, whatever the work answered.
    errno = 0;
    // Tests the stream's state after the flush, and that state is lasting: a write that failed in
    // the middle of the command is found here too, even if nothing is left to flush. Because errno
    // was cleared just before, a value other than 0 comes from this last flush and not from some
    // earlier call.
    if (!std::cout.flush()) {
        // The reason is added when there is one: a full disk met by this flush typically gives
        // "the output could not be written: No space left on device". After an earlier failed
        // write errno may still be 0, and the message then ends without a reason instead of saying
        // "Success".
        std::cerr << "sorinel-cli: the output could not be written"
                  << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string())
                  << '\n';
        // Takes the place of whatever the command answered. A check that found unbacked items and
        // had status 1 exits with 2 here, since the list of them did not arrive whole.
        return kExitFailed;
    }
    // Reached when the flush succeeded, so a 0 or 1 also says that what was written to standard
    // output was passed on without an error.
    return status;
}
