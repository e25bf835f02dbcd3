#pragma once

// Reference audio files whose headers claim what their bytes cannot hold, and large damaged
// files that cost no disk: their missing bytes are a hole in a sparse file, read as zeros.

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace hostile_audio
{
// What a plain PCM WAV header says, and how many bytes of data really follow it.
struct WavClaim
{
    int channels = 1;
    double sampleRate = 48000.0;
    int bits = 16;
    std::uint32_t dataBytes = 0;
    int bytesPresent = 44 * 1024 - 44;
};

// The data that is there is loud noise, so whatever part of it is analysed gives a reference.
inline void writeClaimingWav (const juce::File& file, const WavClaim& claim)
{
    file.getParentDirectory().createDirectory();
    const auto blockAlign = claim.channels * claim.bits / 8;

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int)std::min<std::uint64_t> (36ull + claim.dataBytes, 0xffffffffull));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short)claim.channels);
    out.writeInt ((int)claim.sampleRate);
    out.writeInt ((int)claim.sampleRate * blockAlign);
    out.writeShort ((short)blockAlign);
    out.writeShort ((short)claim.bits);
    out.write ("data", 4);
    out.writeInt ((int)claim.dataBytes);

    std::mt19937 random (5);
    for (int i = 0; i < claim.bytesPresent; ++i)
        out.writeByte ((char)(random() & 0xff));

    file.replaceWithData (out.getData(), out.getDataSize());
}

// Stretches the file to the given size with a hole: gigabytes that take no disk and read as zeros.
inline void growSparse (const juce::File& file, std::uint64_t bytes)
{
    if (!file.existsAsFile())
        file.create();

    std::filesystem::resize_file (file.getFullPathName().toStdString(), bytes);
}

// A FLAC of the given seconds of white noise at 48 kHz, mono, 16 bits, through JUCE's writer.
inline void writeNoiseFlac (const juce::File& file, double seconds)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    const auto samples = (int)(48000.0 * seconds);
    juce::AudioBuffer<float> noise (1, samples);
    juce::Random random (11);

    for (int i = 0; i < samples; ++i)
        noise.setSample (0, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    juce::FlacAudioFormat flac;
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));

    if (writer == nullptr)
        return;

    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer (noise, 0, samples);
}

// Rewrites the total sample count of the file's STREAMINFO, 36 bits at byte 21 (low nibble)
// to 25 after "fLaC" and the block header; 0 means the length is unknown.
inline void setFlacTotalSamples (const juce::File& file, std::uint64_t total)
{
    std::fstream io (file.getFullPathName().toStdString(), std::ios::binary | std::ios::in | std::ios::out);
    io.seekg (21);
    char nibbleByte = 0;
    io.read (&nibbleByte, 1);

    const char bytes[5] = {(char)((nibbleByte & 0xf0) | (int)((total >> 32) & 0x0f)), (char)((total >> 24) & 0xff),
                           (char)((total >> 16) & 0xff), (char)((total >> 8) & 0xff), (char)(total & 0xff)};
    io.seekp (21);
    io.write (bytes, 5);
}

// MPEG-1 layer III frames of silence, mono, 128 kbit/s at 44.1 kHz, 417 bytes each: the header,
// then side information and data of zeros (no bits coded, so every sample is 0).
inline void writeSilentMp3 (const juce::File& file, int frames)
{
    file.getParentDirectory().createDirectory();
    juce::MemoryOutputStream out;

    for (int i = 0; i < frames; ++i)
    {
        const unsigned char header[4] = {0xff, 0xfb, 0x90, 0xc0};
        out.write (header, 4);
        out.writeRepeatedByte (0, 413);
    }

    file.replaceWithData (out.getData(), out.getDataSize());
}

// Just under the largest reference file accepted.
constexpr std::uint64_t nearlyFourGigabytes = 3900ull * 1000 * 1000;
} // namespace hostile_audio
