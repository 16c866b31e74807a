// Leak-check suppressions for programs that play video off screen.
//
// Qt Multimedia 6.4 never frees what its video window, video sink and
// PulseAudio service allocate (a bare QVideoWidget shows it), and the
// off-screen backing stores hang from that window. Our own objects are
// allocated from our frames and stay checked.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n"
           "leak:QVideoWindow\n"
           "leak:QVideoSink\n"
           "leak:QPlatformBackingStore\n"
           "leak:QBackingStore\n"
           "leak:QRasterPaintEngine\n"
           "leak:QImage::paintEngine\n"
           "leak:libqoffscreen.so\n"
           "leak:libQt6Multimedia.so\n";
}
