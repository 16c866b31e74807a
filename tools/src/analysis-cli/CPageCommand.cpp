/*
 * Loads one page of one channel into an off-screen curve and prints its points or their number.
 * Run checks the arguments, opens the study, looks up the channel's row and opens the recording,
 * then ties context, buffers and container together in a ViewSources. The curve is put into the
 * container before the page loader runs, and the loader reaches it only through those sources.
 * Results are read back from the same curve.
 */
#include "tools/src/analysis-cli/CPageCommand.h"

#include "tools/src/analysis-cli/CCaseSession.h"
#include "tools/src/analysis-cli/CStudyOpening.h"

#include "analysis/view/CCurveBuilders.h"
#include "analysis/view/CPageLoader.h"
#include "buffer/CKXBuffer.h"
#include "curve/CKXContainer.h"
#include "curve/CKXCurve.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdlib>
#include <memory>

namespace QEL::Tools::AnalysisCli {

using namespace VY7::Analysis;
using VY7::Buffer::CKXBuffer;
using VY7::Curve::CKXContainer;
using VY7::Curve::CKXCurve;

namespace {

// Accepts a whole number from `minimum` to 100000000 and leaves `value` untouched on failure.
// strtol stops at the first character it cannot use, so "12x" fails because the end pointer rests
// on "x". Numbers too large for a long are clamped by strtol and then fail the upper limit, which
// also keeps the cast to int lossless.
bool ReadNumber(const CliArguments& args, const char* name, int minimum, int& value, std::string& error) {
    const std::string& text = args.Get(name);
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < minimum || number > 100000000) {
        error = std::string("--") + name + " takes a whole number from " + std::to_string(minimum);
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

} // namespace

const char* CPageCommand::Usage() {
    return "  page --root OUT --case GUID --name NAME --pos SECONDS --len SECONDS --width PX\n"
           "       --channel CODE [--count-points | --points] [--scale]\n"
           "      loads one page of a shown channel as the signal view does; prints the number of\n"
           "      points (default) or one \"ms value flag\" line per point; --scale builds the curve\n"
           "      with the view's own builders and first prints \"scale LOWER UPPER\", the stored values\n"
           "      at the bottom and the top of its row\n";
}

const std::set<std::string>& CPageCommand::Options() {
    static const std::set<std::string> options = {"root", "case", "name", "pos", "len", "width", "channel"};
    return options;
}

// Flags are given without a value, so they are kept apart from the options that need one.
const std::set<std::string>& CPageCommand::Flags() {
    static const std::set<std::string> flags = {"count-points", "points", "scale"};
    return flags;
}

int CPageCommand::Run(const CliArguments& args, std::string& output, std::string& error) {
    for (const char* name : {"root", "case", "name", "pos", "len", "width", "channel"})
        if (!args.Has(name)) {
            error = "page takes --root, --case, --name, --pos, --len, --width and --channel";
            return 2;
        }
    // --count-points only matters for this conflict check. Counting is the default, so the output
    // code below asks for --points alone.
    if (!args.positional.empty() || (args.Has("count-points") && args.Has("points"))) {
        error = "page takes either --count-points or --points";
        return 2;
    }
    int pos = 0;
    int len = 0;
    int width = 0;
    int channel = 0;
    // The checks run left to right and stop at the first failure, so `error` names the first bad
    // option. A position or channel may be 0, but length and width start at 1.
    if (!ReadNumber(args, "pos", 0, pos, error) || !ReadNumber(args, "len", 1, len, error) ||
        !ReadNumber(args, "width", 1, width, error) || !ReadNumber(args, "channel", 0, channel, error))
        return 2;

    CCaseSession session(args.Get("root"));
    if (CStudyOpening::OpenExisting(args, session, error) != 0)
        return 1;
    AnalysisContext& context = session.Context();

    std::vector<ChannelInfoRow> rows;
    // The analysis database is open only for this one query and is closed before the result is
    // judged, so the error return below leaves nothing open.
    context.m_db.OpenAnalysisDb(context.m_strPatientFolder / context.m_strAnalysisName);
    context.m_db.SelectChannelInfo("SELECT * FROM ChannelInfoTable WHERE WaveNumber = ?", {channel}, rows);
    context.m_db.CloseAnalysisDb();
    // Exactly one row must match: an unknown channel gives none, and a number used twice would
    // leave the choice open. A hidden channel is refused as well.
    if (rows.size() != 1 || rows.front().ShowFlag != 1) {
        error = "channel " + std::to_string(channel) + " is not a shown channel of the analysis";
        return 1;
    }

    CKXBuffer signals(3605, 1, 0);
    if (signals.Open(context.m_strRawDataPath, CKXBuffer::kModeRead, nullptr, 0) != 1) {
        error = "the recording cannot be read: " + signals.GetErrorText();
        return 1;
    }
    // Ventilator data lies in its own folder inside the recording. Without such data the buffer
    // stays unopened, but the sources still point to it.
    CKXBuffer ventilator(3605, 1, 0);
    if (context.m_nVtltDataPresent == 1)
        ventilator.Open(context.m_strRawDataPath / "Vtlt_RawData", CKXBuffer::kModeRead, nullptr, 0);

    // The curves need an application for their fonts; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so these locals are declared before it and
    // are destroyed after it.
    int argc = 1;
    char name[] = "analysis-cli";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    auto container = std::make_unique<CKXContainer>();
    const ChannelInfoRow& row = rows.front();
    // The WaveIndex test comes first: index 10 gives TypeHeart whatever the WaveNumber is. The
    // kind is used only without --scale, since the view's builders choose their own.
    const auto kind = row.WaveIndex >= 9 && row.WaveIndex <= 11 ? CKXCurve::TypeHeart
                      : row.WaveNumber == 19                    ? CKXCurve::TypeDiscrete
                                                                : CKXCurve::TypeWaveform;
    // The sources hold plain pointers and own nothing, so context, buffers and container must stay
    // alive until the page is loaded.
    View::ViewSources sources;
    sources.context = &context;
    sources.signals = &signals;
    sources.vtltSignals = &ventilator;
    sources.container = container.get();
    sources.screenSeconds = len;
    sources.screenWidth = width;
    // With --scale the curve is the view's own: its row's range from the channel's sensitivity and K.
    if (args.Has("scale"))
        View::CCurveBuilders(sources, nullptr).AddCurveByKind(row, (pos + 2) * 1000, (pos + 2 + len) * 1000);
    // With --scale the builder has already added the curve, so it is fetched by its WaveIndex and
    // is null if none was made. Otherwise a bare curve is added here.
    CKXCurve* curve = args.Has("scale") ? container->GetCurveByID(static_cast<unsigned>(row.WaveIndex))
                                        : container->AddCurve(static_cast<unsigned>(row.WaveIndex), kind, 1);
    if (curve == nullptr) {
        error = "no curve for WaveIndex " + std::to_string(row.WaveIndex);
        return 1;
    }
    // The page starts 2 s after --pos, here and in the builder's range above. With --pos 30 --len
    // 30 the loader gets 32 and 30, and the builder 32000 to 62000 ms.
    View::CPageLoader(sources).UpdateWaveData(pos + 2, len);
    if (args.Has("scale"))
        output += "scale " + std::to_string(curve->GetVAxisTitleMin()) + " " +
                  std::to_string(curve->GetVAxisTitleMax()) + "\n";

    if (args.Has("points")) {
        for (const auto& point : curve->GetPoints())
            output += std::to_string(point.GetHAxisValue()) + " " + std::to_string(point.GetVAxisValue()) +
                      " " + std::to_string(point.IsContinuous()) + "\n";
    } else {
        output += std::to_string(curve->GetPointCount()) + "\n";
    }
    // The container goes first, while the application its curves need still exists and before the
    // buffers are closed.
    container.reset();
    signals.Close();
    ventilator.Close();
    return 0;
}

} // namespace QEL::Tools::AnalysisCli
