/* Stands in for a libavutil of a chosen major version in a work folder. */
unsigned avutil_version(void) { return (unsigned)FAKE_AVUTIL_MAJOR << 16; }
