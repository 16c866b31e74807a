#pragma once
// The data records of an EDF or EDF+ file read in bulk: the layout taken from
// the header's own fields, then whole records front to back, many in one read.
// EDFlib reads a sample at a time and seeks once per second and signal; an
// import copies every byte once, so it reads the records itself.
//
// The layout is also the check that the file holds what its header declares:
// a file cut short names the records declared and the records there.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace QEL::VY7::EDF {

struct EdfRecordLayout {
    std::int64_t headerBytes = 0;
    std::int64_t records = 0;     // as declared; -1 when the header leaves it open
    std::int64_t recordBytes = 0; // every signal of one data record
    std::int64_t fileBytes = 0;
    int bytesPerSample = 2; // 3 for BDF
    bool plus = false;      // EDF+ or BDF+: annotation signals are not data
    // Per signal of the header, annotation signals included.
    std::vector<std::string> labels;
    std::vector<int> samplesPerRecord;
    std::vector<std::int64_t> offsets; // first byte within a record
    // The numeric fields as written (blanks trimmed): the data record
    // duration, and per signal its physical and digital limits.
    std::string durationField;
    std::vector<std::string> physicalMin, physicalMax, digitalMin, digitalMax;

    // The data signals in EDFlib's numbering (annotation signals left out):
    // their index among all signals of the header.
    std::vector<int> DataSignals() const;
    // The EDF+ annotation signals, by their index among all signals.
    std::vector<int> AnnotationSignals() const;
    // Whole data records the file holds.
    std::int64_t RecordsInFile() const;
};

class CEdfRecordReader {
public:
    // Reads the header's layout fields; false with the reason when they are no
    // layout (EDFlib then says what is wrong with the header).
    static bool ReadLayout(const std::filesystem::path& file, EdfRecordLayout& layout, std::string& problem);
    // The layout's declared size against the file's: false with one line for
    // the user when the file is shorter than its header declares.
    static bool HoldsDeclaredRecords(const EdfRecordLayout& layout, std::string& problem);
    // The first numeric field of the header not written as EDF writes it,
    // named for the user; empty when every one is. The duration and the
    // digital limits are plain decimal numbers ("1", "0.5", "-32768"); a
    // physical limit may also carry an exponent ("9e-06"), as clinical
    // writers give them. A library that reads "1e0" as 630 s is never asked.
    static std::string FieldFault(const EdfRecordLayout& layout);
    // A field read as EDF writes it: a plain decimal number, or with
    // `exponent` one with a decimal exponent; false for anything else.
    static bool ReadNumber(const std::string& text, double& value, bool exponent);
    // What the layout reads as the data record duration, in 100-ns units.
    static std::int64_t DurationOf(const EdfRecordLayout& layout);

    CEdfRecordReader() = default;
    ~CEdfRecordReader();
    CEdfRecordReader(const CEdfRecordReader&) = delete;
    CEdfRecordReader& operator=(const CEdfRecordReader&) = delete;

    bool Open(const std::filesystem::path& file, const EdfRecordLayout& layout);
    void Close();
    // Reads the next `count` whole records (fewer at the end of the declared
    // records); null when none is left or the read failed (Failed() tells).
    const unsigned char* Next(std::int64_t count, std::int64_t& got);
    bool Failed() const { return m_failed; }

    // One annotation of an EDF+ file: onset from the start of the file and
    // duration in seconds (0 when it has none), and its text.
    struct Annotation {
        double onset = 0.0;
        double duration = 0.0;
        std::string text;
    };
    // Every annotation of the open EDF+ file, from the annotation signals' bytes
    // of its records; a list that is no time-stamped annotation list is passed
    // over and counted. False when the records cannot be read.
    bool ReadAnnotations(std::vector<Annotation>& annotations);
    int MalformedLists() const { return m_malformedLists; }
    std::int64_t RecordsRead() const { return m_next; }

private:
    EdfRecordLayout m_layout;
    int m_fd = -1;
    std::int64_t m_next = 0;
    bool m_failed = false;
    int m_malformedLists = 0;
    std::vector<unsigned char> m_buffer;
};

} // namespace QEL::VY7::EDF
