#pragma once
// The technician-marker and calibration catalogue ("TechnicianMarkerTable" of
// the system, personal and analysis databases): biocalibration steps, wave
// calibration and impedance marks, technician markers, five user-definable
// markers and the markers users add (MarkerType 3, the only ones deleted).

#include "studystore/CBaseDao.h"
#include "studystore/entity/TechnMarker.h"
#include "studystore/studystore_export.h"

#include <vector>

namespace QEL::VY7::DAL {

class STUDYSTORE_EXPORT CTechnicianMarkerDao : public CBaseDao {
public:
    explicit CTechnicianMarkerDao(const std::filesystem::path& path = {});

    // Creates the table with its 43 default rows in one transaction; the
    // table must not exist yet.
    int CreateTable() override;
    const char* GetTableName() const override;

    // Adds one row; the caller picks a free sub-type number and MessageID.
    int AddOneMarker(const Entity::TechnMarker& marker);
    // Appends the technician markers (Property 4), built-in ones first.
    int GetAllTechinicianMarker(std::vector<Entity::TechnMarker>& out);
    // Appends the biocalibration rows except the closing one (sub-type 1).
    int GetAllCalibration(std::vector<Entity::TechnMarker>& out);
    // Appends every row in table order.
    int GetAllMarker(std::vector<Entity::TechnMarker>& out);
    // Writes label and colour of every marker to its row, all or nothing.
    int UpdateMarkerInfo(const std::vector<Entity::TechnMarker>& markers);
    // Deletes the rows with all three numbers; none matching is success.
    int DeleteMarker(int typeNumber, int subtypeNumber, int markerType);
    // Largest MessageID / sub-type number; 0 on an empty table.
    int GetMaxMsgID(int& id);
    int GetMaxSubtypeID(int& id);
    // MarkerType of the row with the sub-type number; `markerType` keeps its
    // value (result 1) when there is none.
    int GetMarkerType(int subtypeNumber, int& markerType);

private:
    int ReadMarkers(const std::string& condition, std::vector<Entity::TechnMarker>& out,
                    std::source_location where);
    int ReadMax(const char* column, int& id, std::source_location where);
};

} // namespace QEL::VY7::DAL
