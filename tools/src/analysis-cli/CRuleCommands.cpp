/*
 * Saves rule pages and bad-data limits of an existing case by driving the page models from
 * command-line arguments. RuleSave turns FIELD=VALUE arguments into a map, opens the session, and
 * picks a model by page name; the helpers load that model, lay the given values over it and save.
 * The bad-data commands work on one channel through CBadDataRuleModel. All three commands end in
 * Outcome, which turns a model's SaveResult into text and exit code. A model holds a reference
 * path to the session's context, so the session has to be opened before a model is built and must
 * outlive it.
 */
#include "tools/src/analysis-cli/CRuleCommands.h"

#include "tools/src/analysis-cli/CCaseSession.h"
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "analysis/autoanalysis/sheets/RulePageModels.h"
#include "analysis/shell/AnalysisContext.h"

#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;
using namespace VY7::Analysis::Auto::Sheets;

namespace {

// FIELD=VALUE arguments; false for one without "=".
bool Assignments(const CliArguments& args, std::map<std::string, std::string>& fields, std::string& error) {
    // On a bad argument the map may already hold the earlier fields, so callers must drop it when
    // this returns false.
    for (const std::string& arg : args.positional) {
        const auto equals = arg.find('=');
        // Position 0 means an empty field name and is refused too. An empty value is allowed:
        // "Start=" stores an empty text under Start.
        if (equals == std::string::npos || equals == 0) {
            error = "expected FIELD=VALUE, got " + arg;
            return false;
        }
        // Only the first "=" splits, so "A=B=C" gives field A with value "B=C". A field given
        // twice keeps its last value.
        fields[arg.substr(0, equals)] = arg.substr(equals + 1);
    }
    return true;
}

// Splits at commas and drops empty pieces: "A,,B," gives A and B. Blanks are kept, so "A, B"
// yields "A" and " B".
std::vector<std::string> CommaList(const std::string& text) {
    std::vector<std::string> names;
    std::stringstream in(text);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

// A SaveResult that tests true carries a refusal, not a success: its message key goes to the error
// text and the exit code is 1. An unset result means the model accepted the save.
int Outcome(const SaveResult& result, std::string& output, std::string& error) {
    if (result) {
        error = result->Key();
        return 1;
    }
    output = "saved\n";
    return 0;
}

// Checks the three options that identify the case, then fills the session the caller made. On
// false the error text names the option that is absent, or is left to OpenExisting.
bool Open(const CliArguments& args, CCaseSession& session, std::string& error) {
    for (const char* name : {"root", "case", "name"})
        if (!args.Has(name)) {
            error = std::string("missing --") + name;
            return false;
        }
    // OpenExisting reports success as 0, the reverse of this function's bool.
    return CStudyOpening::OpenExisting(args, session, error) == 0;
}

// Null is not an error here: it tells RuleSave that the page is not a plain field page and that
// the other page kinds are to be tried. A new field page needs only a branch here, since
// SaveFields works through the base class.
std::unique_ptr<CFieldPageModel> FieldModel(const std::string& page, AnalysisContext& context) {
    if (page == "ecg-params")
        return std::make_unique<CEcgParameterModel>(context);
    if (page == "leg-params")
        return std::make_unique<CLegParameterModel>(context);
    if (page == "resp-params")
        return std::make_unique<CRespirationParameterModel>(context);
    if (page == "snore-params")
        return std::make_unique<CSnoreParameterModel>(context);
    if (page == "spo2")
        return std::make_unique<CSpO2RuleModel>(context);
    return nullptr;
}

// These pages differ only in the ChannelPage value handed to CChannelListModel, so one branch of
// RuleSave serves them. The map is built on the first call and lives until exit, which keeps the
// returned reference and its iterators valid.
const std::map<std::string, ChannelPage>& ChannelPages() {
    static const std::map<std::string, ChannelPage> pages = {{"sleep-channel", ChannelPage::SleepStage},
                                                             {"arousal-channel", ChannelPage::Arousal},
                                                             {"ecg-channel", ChannelPage::Ecg},
                                                             {"snore-channel", ChannelPage::Snore}};
    return pages;
}

// Takes the map by value because the check-box entry is erased before the rest go to SetField.
// Load comes first so that the given values are laid over the loaded ones and not overwritten by
// them.
int SaveFields(CFieldPageModel& model, std::map<std::string, std::string> fields, std::string& output,
               std::string& error) {
    model.Load();
    // The flag is a check box rather than a text field, and only a model with a non-empty
    // check-box key takes it this way. On other pages the entry stays in the map and SetField
    // decides about it.
    if (auto flag = fields.find("IncludeSPO2Flag"); flag != fields.end() && *model.CheckBoxKey() != '\0') {
        // Only the exact text "1" checks the box; "0", "true" or an empty value clear it.
        model.SetChecked(flag->second == "1");
        fields.erase(flag);
    }
    // Fields are applied in the map's key order, not in the order typed. The first one the page
    // does not know ends the command before Save is reached.
    for (const auto& [name, value] : fields)
        if (!model.SetField(name, value)) {
            error = "the page has no field " + name;
            return 2;
        }
    return Outcome(model.Save(), output, error);
}

// Start and End are collected first and set together, because SetTexts takes both. With only
// End=200 given, the loaded start text is passed along with "200".
int SaveRange(AnalysisContext& context, const std::map<std::string, std::string>& fields, std::string& output,
              std::string& error) {
    CAnalysisRangeModel model(context);
    model.Load();
    std::string start = model.Start();
    std::string end = model.End();
    for (const auto& [name, value] : fields) {
        // A Marker with another value, such as Marker=2, matches none of the branches and ends in
        // the usage error below.
        if (name == "Marker" && (value == "0" || value == "1"))
            model.SetChoice(value == "0" ? CAnalysisRangeModel::Choice::WholeFile
                                         : CAnalysisRangeModel::Choice::EpochRange);
        else if (name == "Start")
            start = value;
        else if (name == "End")
            end = value;
        else {
            error = "the range page takes Marker=0|1, Start=N and End=N";
            return 2;
        }
    }
    model.SetTexts(start, end);
    return Outcome(model.Save(), output, error);
}

// Puts the given texts over the loaded ones; a point that is not named is not touched here.
// Unknown names and a refused QRS_Num return 2 before Save.
int SaveST(AnalysisContext& context, const std::map<std::string, std::string>& fields, std::string& output,
           std::string& error) {
    CSTRuleModel model(context);
    model.Load();
    const std::map<std::string, CSTRuleModel::Point> points = {
        {"I", CSTRuleModel::I}, {"J", CSTRuleModel::J}, {"ST", CSTRuleModel::ST}, {"K", CSTRuleModel::K}};
    for (const auto& [name, value] : fields) {
        if (name == "QRS_Num") {
            if (!model.SelectQrsText(value)) {
                error = "QRS_Num takes 8, 12, 16 or 20";
                return 2;
            }
        } else if (auto point = points.find(name); point != points.end()) {
            model.SetText(point->second, value);
        } else {
            error = "the st page takes QRS_Num, I, J, ST and K";
            return 2;
        }
    }
    return Outcome(model.Save(), output, error);
}

} // namespace

// The page names listed here are matched as literals in FieldModel, ChannelPages and RuleSave, so
// a page added or renamed there has to be changed in this text by hand.
const char* CRuleCommands::Usage() {
    return "  rule-save --root OUT --case GUID --name NAME --page PAGE [FIELD=VALUE ...] [--checked "
           "NAME,NAME]\n"
           "      checks and saves one rule page as its save button does; PAGE: range (Marker, Start,\n"
           "      End), sleep-channel, arousal-channel, ecg-channel, snore-channel (Channel=NAME),\n"
           "      kcomplex-channels (KComplex=NAME, Spindle=NAME), resp-channels (--checked),\n"
           "      ecg-params, leg-params, resp-params (and IncludeSPO2Flag=0|1), snore-params, spo2\n"
           "      (FIELD = the rule table's column), st (QRS_Num, I, J, ST, K)\n"
           "  baddata-add --root OUT --case GUID --name NAME --channel LABEL --upper N --lower N\n"
           "  baddata-delete --root OUT --case GUID --name NAME --channel LABEL\n"
           "      adds or removes the bad-data limits of a channel as the bad-data page does\n";
}

// FIELD=VALUE arguments are not options; they arrive as positional arguments and are read by
// Assignments.
const std::set<std::string>& CRuleCommands::RuleSaveOptions() {
    static const std::set<std::string> options = {"root", "case", "name", "page", "checked"};
    return options;
}

// Adding and deleting share this set, which is why BadDataDelete itself has to turn down --upper
// and --lower.
const std::set<std::string>& CRuleCommands::BadDataOptions() {
    static const std::set<std::string> options = {"root", "case", "name", "channel", "upper", "lower"};
    return options;
}

// Argument mistakes are reported with 2 before the case is opened; a case that does not open or a
// refused save gives 1. The page name is compared only after opening, since the models need the
// session's context.
int CRuleCommands::RuleSave(const CliArguments& args, std::string& output, std::string& error) {
    std::map<std::string, std::string> fields;
    if (!args.Has("page")) {
        error = "rule-save is missing --page";
        return 2;
    }
    if (!Assignments(args, fields, error))
        return 2;
    const std::string page = args.Get("page");
    CCaseSession session(args.Get("root"));
    if (!Open(args, session, error))
        return 1;
    AnalysisContext& context = session.Context();
    if (auto model = FieldModel(page, context))
        return SaveFields(*model, fields, output, error);
    if (page == "range")
        return SaveRange(context, fields, output, error);
    if (page == "st")
        return SaveST(context, fields, output, error);
    if (auto channel = ChannelPages().find(page); channel != ChannelPages().end()) {
        CChannelListModel model(context, channel->second);
        // Pages for which UsesRecording holds are limited to the channels of the recording; the
        // others get a default-constructed filter.
        model.Load(CChannelListModel::UsesRecording(channel->second) ? RecordingChannels(context)
                                                                     : ChannelFilter{});
        // A name that is not in the list clears the selection, and Save then answers for a page
        // with nothing selected. Without a Channel field the selection made by Load stands.
        if (auto name = fields.find("Channel"); name != fields.end() && !model.SelectName(name->second))
            model.Select(-1);
        return Outcome(model.Save(), output, error);
    }
    if (page == "kcomplex-channels") {
        CCharacteristicWaveChannelModel model(context);
        model.Load(RecordingChannels(context));
        // The position in this array is also the index given to Lists, so the order must match the
        // model's: 0 for KComplex, 1 for Spindle.
        const char* names[] = {"KComplex", "Spindle"};
        for (int which = 0; which < 2; ++which) {
            auto name = fields.find(names[which]);
            if (name == fields.end())
                continue;
            auto& list = model.Lists(which);
            // Cleared before the search so that an unknown name leaves -1 instead of the loaded
            // selection. If two entries share the name, the later one is taken.
            list.selected = -1;
            for (std::size_t i = 0; i < list.entries.size(); ++i)
                if (list.entries[i].name == name->second)
                    list.selected = static_cast<int>(i);
        }
        return Outcome(model.Save(), output, error);
    }
    if (page == "resp-channels") {
        CRespirationChannelModel model(context);
        model.Load();
        // Without --checked the boxes are saved as Load left them. CheckOnly returns false when
        // the names do not fit the page, and nothing is saved then.
        if (args.Has("checked") && !model.CheckOnly(CommaList(args.Get("checked")))) {
            error = "--checked names a channel the page does not offer";
            return 1;
        }
        return Outcome(model.Save(), output, error);
    }
    error = "unknown page " + page;
    return 2;
}

// The limits are passed on as text, so judging them is left to the model's Add, whose refusal
// comes back through Outcome.
int CRuleCommands::BadDataAdd(const CliArguments& args, std::string& output, std::string& error) {
    if (!args.Has("channel") || !args.Has("upper") || !args.Has("lower")) {
        error = "baddata-add needs --channel, --upper and --lower";
        return 2;
    }
    CCaseSession session(args.Get("root"));
    if (!Open(args, session, error))
        return 1;
    CBadDataRuleModel model(session.Context());
    // The same vector is searched here and handed to Add, because chosen is an index into it;
    // fetching the candidates a second time could shift the positions.
    const auto candidates = model.AddCandidates();
    int chosen = -1;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (candidates[i].WaveLabel == args.Get("channel"))
            chosen = static_cast<int>(i);
    if (chosen < 0) {
        // This is a message key like those from SaveResult::Key, so callers see one form for both
        // kinds of refusal.
        error = "RA_Dlg_MessageBox_Content_ChooseChannel";
        return 1;
    }
    return Outcome(model.Add(candidates, chosen, args.Get("upper"), args.Get("lower")), output, error);
}

// Checks that the channel has a row before deleting, so a channel without limits is answered with
// a message key and Delete is not called.
int CRuleCommands::BadDataDelete(const CliArguments& args, std::string& output, std::string& error) {
    if (!args.Has("channel") || args.Has("upper") || args.Has("lower")) {
        error = "baddata-delete takes --channel only";
        return 2;
    }
    CCaseSession session(args.Get("root"));
    if (!Open(args, session, error))
        return 1;
    CBadDataRuleModel model(session.Context());
    // The rows have to be read before Rows is searched below.
    model.Refresh();
    bool listed = false;
    for (const RuleBadDataRow& row : model.Rows())
        listed = listed || row.ChannelName == args.Get("channel");
    if (!listed) {
        error = "ANALYSIS_PLEASE_SELECT_CHANNEL";
        return 1;
    }
    return Outcome(model.Delete(args.Get("channel")), output, error);
}

} // namespace QEL::Tools::AnalysisCli
