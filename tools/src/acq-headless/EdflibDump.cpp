// edflib-dump: an EDF+ file as EDFlib (an outside reader) sees it, for the
// chain test. Test aid, not shipped. Prints
//   type EDF+|EDF|BDF signals N records N duration-ms N
//   start YYYY-MM-DD HH:MM:SS.mmm   (the file's start, with its subsecond)
//   signal I LABEL rate N samples N
//   annotation ONSET-MS DURATION-MS TEXT
// and with `--physical LABEL FILE` (repeatable) writes the physical samples
// of the signal LABEL as EDFlib reads them to FILE (little-endian doubles).
// Exits 0, or 1 when EDFlib refuses the file (with its error code) or a
// signal asked for is missing.

#include <edflib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Trimmed(const char* text) {
    std::string out(text);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

// The physical samples of one signal, the whole file, into `out`.
bool WritePhysical(const edf_hdr_struct& header, int signal, const char* out) {
    std::vector<double> samples(static_cast<std::size_t>(header.signalparam[signal].smp_in_file));
    edfrewind(header.handle, signal);
    if (!samples.empty() && edfread_physical_samples(header.handle, signal, static_cast<int>(samples.size()),
                                                     samples.data()) != static_cast<int>(samples.size()))
        return false;
    std::FILE* file = std::fopen(out, "wb");
    if (file == nullptr)
        return false;
    bool ok = true;
    for (double value : samples) {
        unsigned char bytes[8];
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
        ok = ok && std::fwrite(bytes, 1, 8, file) == 8;
    }
    return std::fclose(file) == 0 && ok;
}

int main(int argc, char** argv) {
    if (argc < 2 || argc % 3 != 2) {
        std::fputs("usage: edflib-dump FILE.edf [--physical LABEL OUT]...\n", stderr);
        return 2;
    }
    for (int i = 2; i < argc; i += 3) {
        if (std::string(argv[i]) != "--physical") {
            std::fputs("usage: edflib-dump FILE.edf [--physical LABEL OUT]...\n", stderr);
            return 2;
        }
    }
    edf_hdr_struct header{};
    if (edfopen_file_readonly(argv[1], &header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
        std::fprintf(stderr, "edflib-dump: EDFlib refuses %s (error %d)\n", argv[1], header.filetype);
        return 1;
    }
    const char* type = header.filetype == EDFLIB_FILETYPE_EDFPLUS ? "EDF+"
                       : header.filetype == EDFLIB_FILETYPE_EDF   ? "EDF"
                                                                  : "BDF";
    std::printf("type %s signals %d records %lld duration-ms %lld\n", type, header.edfsignals,
                static_cast<long long>(header.datarecords_in_file),
                static_cast<long long>(header.file_duration / (EDFLIB_TIME_DIMENSION / 1000)));
    std::printf("start %04d-%02d-%02d %02d:%02d:%02d.%03lld\n", header.startdate_year, header.startdate_month,
                header.startdate_day, header.starttime_hour, header.starttime_minute, header.starttime_second,
                static_cast<long long>(header.starttime_subsecond / (EDFLIB_TIME_DIMENSION / 1000)));
    for (int s = 0; s < header.edfsignals; ++s)
        std::printf("signal %d %s rate %d samples %lld\n", s, Trimmed(header.signalparam[s].label).c_str(),
                    header.signalparam[s].smp_in_datarecord,
                    static_cast<long long>(header.signalparam[s].smp_in_file));
    for (long long i = 0; i < header.annotations_in_file; ++i) {
        edf_annotation_struct annotation{};
        if (edf_get_annotation(header.handle, static_cast<int>(i), &annotation) != 0)
            continue;
        const long long durationMs = annotation.duration_l / (EDFLIB_TIME_DIMENSION / 1000);
        std::printf("annotation %lld %lld %s\n",
                    static_cast<long long>(annotation.onset / (EDFLIB_TIME_DIMENSION / 1000)),
                    durationMs < 0 ? 0LL : durationMs, annotation.annotation);
    }
    int result = 0;
    for (int i = 2; i < argc; i += 3) {
        int signal = -1;
        for (int s = 0; s < header.edfsignals; ++s)
            if (Trimmed(header.signalparam[s].label) == argv[i + 1])
                signal = s;
        if (signal < 0 || !WritePhysical(header, signal, argv[i + 2])) {
            std::fprintf(stderr, "edflib-dump: no physical samples of \"%s\" in %s\n", argv[i + 1], argv[1]);
            result = 1;
        }
    }
    edfclose_file(header.handle);
    return result;
}
