// Writes the fuzz target's seed corpus through the test writer: every trailer
// version and header form, masks, mask records, audio, metadata, time zone
// and map key, with small payloads.
#include <cstdio>
#include <string>

#include "support/CKavWriter.h"

namespace {

CKavWriter Frames(int version)
{
    CKavWriter w(version);
    w.AddVideo(3, 1, 1, 1000, 0, 640, 480, std::vector<uint8_t>(40, 0x11));
    w.AddMaskRecord(1000, 0, {{1, 10, 10, 50, 50}});
    w.AddAudio(2, 1, 16, 8, 1000, 0, std::vector<uint8_t>(32, 0xFF));
    w.AddVideo(3, 0, 0, 1000, 40, 640, 480, std::vector<uint8_t>(12, 0x22));
    w.AddVideo(10, 1, 0, 1001, 0, 640, 480, std::vector<uint8_t>(20, 0x33));
    w.AddAudio(12, 1, 16, 4, 1001, 0, std::vector<uint8_t>(8, 0x44));
    return w;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    int failures = 0;
    auto write = [&](const CKavWriter& w, const char* name) {
        failures += !w.WriteFile(folder + "/" + name);
    };
    write(Frames(1), "version1.kav");
    write(Frames(2), "version2.kav");

    CKavWriter full = Frames(3);
    full.deviceType = "NVR";
    full.channelTitle = "seed";
    full.lensType = 2;
    full.viewPositionCount = 2;
    full.maskAreas = {{1, 1, 0, 0, 0, 0, 160, 120}, {0, 0, 1000, 1001, -20, 300, 400, 20}};
    full.signature = {1, 2, 3};
    full.timeZone = {-60, -60, {3, 5, 0, 2}, {10, 5, 0, 3}};
    full.mapKey = "key";
    full.AddMetadata(1, 1000, "<content>one\ntwo</content>");
    full.AddMetadata(2, 1001, "<format>GPRMC</format><content>$GPRMC,1,A</content>");
    write(full, "version3.kav");

    CKavWriter encrypted = Frames(3);
    encrypted.passPhrase = std::string("seed");
    encrypted.lastBlock = 7;
    encrypted.spareBytes = 3;
    write(encrypted, "encrypted.kav");
    return failures == 0 ? 0 : 1;
}
