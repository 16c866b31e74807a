#pragma once
// Adding and removing waves (channels) of the signal view and the default
// event type of the shown curves: the add-wave dialog's choice applied to
// the curves and to ChannelInfoTable (ShowFlag; WaveOrder following the
// display order), the bad-data display switched on and off. Flags are
// stored in one transaction before the curves are hidden or removed; a
// failed write leaves the curves as they were.

#include "analysis/view/CViewNotices.h"
#include "analysis/view/analysisview_export.h"

#include "analysis/shell/StudyDatabaseRows.h"

#include <map>
#include <string>
#include <vector>

namespace QEL::VY7::Analysis::View {

class CCurveBuilders;

// The main frame's two maps between channel codes and curve ids.
struct WaveMaps {
    std::map<int, unsigned> waveCurve;
    std::map<unsigned, int> curveWave;
};

// What the add-wave dialog returned: on OK one row per channel with
// ShowFlag 1 (show) or 2 (remove), and the rows as they were loaded.
struct AddWaveChoice {
    bool accepted = false;
    std::vector<ChannelInfoRow> result;
    std::vector<ChannelInfoRow> before;
};

class ANALYSISVIEW_EXPORT CWaveCommands {
public:
    // `sources.curveWave` should point to `maps.curveWave`; `builders` build
    // missing curves (with their stored events).
    CWaveCommands(const EditSources& sources, WaveMaps& maps, CCurveBuilders& builders)
        : m_sources(sources), m_maps(maps), m_builders(builders) {}

    // The add-wave command over the page starting at `positionSeconds`.
    // Rebinds the respiratory curves in every case and returns the new
    // respiratory main channel through `respirationWave`. 1 when applied.
    int AddWaves(const AddWaveChoice& choice, int positionSeconds, bool badDataDisplay, int& respirationWave);
    // The remove-wave command on one curve. 1 when stored and removed.
    int RemoveWave(unsigned curveId);

    // ShowFlag of the channel with that WaveIndex (a curve removed or
    // hidden in the curve window): 2 also stores WaveOrder -1. 1 when stored.
    int SetChannelShowFlag(int flag, unsigned waveIndex);
    // Stores the display position of every visible curve, counted over all
    // curves from 0, as its WaveOrder.
    int RenumberWaveOrder();
    // New events on every shown curve become bad data (on) or the curve's
    // own default type (off).
    void OnShowBadData(bool on);
    // The default event type of every curve of a channel with ShowFlag 1:
    // the channel's analysed type and its first catalogue sub-type (2 for
    // channel 3856); no analysed type forbids adding events.
    void SetDefaultEventsOfShownCurves();

    const std::string& LastRefusal() const { return m_refusal; }

private:
    int OpenDb();
    int Refuse(const std::string& key);
    std::vector<ChannelInfoRow> ShownChannels();
    void AfterWaveChange();

    EditSources m_sources;
    WaveMaps& m_maps;
    CCurveBuilders& m_builders;
    std::string m_refusal;
};

} // namespace QEL::VY7::Analysis::View
