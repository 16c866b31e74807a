#pragma once
// The records the SD-card reader hands to its host. Packed to four bytes as
// the hosts declare them (an OLE date is a double and an int status).

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 4)
struct SD_OleDate {
    double date;
    int status; // 0 valid, 1 invalid
};

// One listed record; 72 bytes. An index entry without its record marker
// (overwritten or torn) is listed too, as number -1 with an invalid start,
// 0 seconds and not available, so a damaged card does not hide it.
struct SD_IdxInfo {
    int number;
    struct SD_OleDate start;
    int seconds;
    char patient[48]; // the first bytes of the record's patient block
    int available;    // 1 when the record's data can be converted
};

// One event of a record; 20 bytes.
struct SD_EventInfo {
    int sequence; // from 1
    int a;
    int b;
    int c;
    int d;
};
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(SD_IdxInfo) == 72, "SD_IdxInfo is 72 bytes");
static_assert(sizeof(SD_EventInfo) == 20, "SD_EventInfo is 20 bytes");
#endif
