// edflib-dump: an EDF+ file as EDFlib (an outside reader) sees it, for the
// chain test. Test aid, not shipped. Prints
//   type EDF+|EDF|BDF signals N records N duration-ms N
//   signal I LABEL rate N samples N
//   annotation ONSET-MS DURATION-MS TEXT
// and exits 0, or 1 when EDFlib refuses the file (with its error code).

#include <edflib.h>

#include <cstdio>
#include <string>

namespace {

std::string Trimmed(const char* text) {
    std::string out(text);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: edflib-dump FILE.edf\n", stderr);
        return 2;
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
    edfclose_file(header.handle);
    return 0;
}
