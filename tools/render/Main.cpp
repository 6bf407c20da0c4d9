// Renders a WAV file through the Quillmere VST3 plug-in, loaded the way a DAW loads it, so the reverb can
// be heard without a DAW.
//
//   quillmere-render [options] input.wav output.wav [ID=value ...]
//   quillmere-render [options] --impulse output.wav [ID=value ...]
//
// ID=value sets a parameter by its ID (Dry, Wet, Decay, Diffuse, EarlySize, LateSize, LowCut, HighCut,
// Modulate, ModRate, Lows, Highs, Stages, Shimmer, Stereo, Saturate, Freeze) to a normalised value 0..1.
#include "PluginHost.h"
#include "engine/ParameterIndex.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

#include <sys/stat.h>

namespace
{
const char* const usage =
    "usage: quillmere-render [options] input.wav output.wav [ID=value ...]\n"
    "       quillmere-render [options] --impulse output.wav [ID=value ...]\n"
    "\n"
    "Renders audio through the Quillmere VST3 plug-in. Every parameter starts at 0 (silent) unless the\n"
    "preset \"Basic Reverb\" exists, so give a preset or some values, for example Dry=1 Wet=0.5 Decay=0.5.\n"
    "\n"
    "  ID=value          parameter by ID, normalised 0..1: Dry Wet Decay Diffuse EarlySize LateSize\n"
    "                    LowCut HighCut Modulate ModRate Lows Highs Stages Shimmer Stereo Saturate Freeze\n"
    "  --preset NAME     load a preset from the user's Presets folder (or a preset .xml file) first\n"
    "  --plugin PATH     the Quillmere.vst3 bundle (default: the installed one in ~/.vst3 or\n"
    "                    /usr/local/lib/vst3, else the one this build made)\n"
    "  --impulse         render the response to a single click instead of an input file (48000 Hz)\n"
    "  --tail SECONDS    silence appended to the input so the reverb can ring out (default 3)\n"
    "  --block SAMPLES   block size handed to the plug-in (default 512)\n"
    "  --bits 16|24|32   output sample format, 32 meaning float (default 24)\n";

int fail(const juce::String& message)
{
    std::cerr << "quillmere-render: " << message << "\n";
    return 1;
}

juce::File presetFile(const juce::String& name)
{
    // A name that ends in .xml is first tried as a path from the working directory, and only if
    // that file exists. Any other name, or such a path that is missing, falls through to the
    // Presets folder.
    const juce::File asPath = juce::File::getCurrentWorkingDirectory().getChildFile(name);
    if (name.endsWithIgnoreCase(".xml") && asPath.existsAsFile())
        return asPath;

    // A plain name: only ever a file directly inside the Presets folder.
    if (name.trim().isEmpty() || name.containsAnyOf("/\\") || name == "." || name == "..")
        return {};

    // Here name has no slash, backslash or dot segment, so the result stays directly inside
    // Presets. The empty File returned above never exists, so the caller reports the preset as
    // missing.
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
        .getChildFile("Orrindale/Quillmere/Presets")
        .getChildFile(name + ".xml");
}

// Whether two paths lead to one file, however they are spelled and through whatever links: the same
// device and inode.
bool isSameFile(const juce::File& a, const juce::File& b)
{
    struct stat first, second;
    // If either stat fails, the answer is false. An output file that does not exist yet therefore
    // never counts as the input.
    return ::stat(a.getFullPathName().toRawUTF8(), &first) == 0 &&
           ::stat(b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// Why an input file gives no audio, in the words a user can act on.
juce::String whyUnreadable(const juce::File& file)
{
    // Called only after no reader could be made. The checks run from the most basic cause
    // (missing, folder, unopenable) down to the last: readable but not a format the reader knows.
    const auto path = file.getFullPathName();
    if (!file.exists())
        return "no such file: " + path;
    if (file.isDirectory())
        return path + " is a folder, not a WAV file";
    if (!juce::FileInputStream(file).openedOk())
        return "cannot open " + path;
    return path + " is not a WAV file";
}

juce::String decibels(float gain)
{
    // Non-positive gains, including a silent peak of 0, print "-inf" because log10 cannot take
    // them. For example, 0.5 gives 20 × log10(0.5) ≈ -6.0, rounded to one decimal place.
    return gain > 0.0f ? juce::String(20.0 * std::log10((double)gain), 1) : juce::String("-inf");
}
} // namespace

int main(int argc, char** argv)
{
    // Keeps JUCE's message and GUI system set up for the whole run, from before the plug-in loads
    // until main returns.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    juce::File bundle;
    juce::String presetName;
    bool impulse = false;
    double tailSeconds = 3.0;
    int blockSize = 512;
    int bits = 24;
    juce::StringArray files, assignments;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Consumes the following argument as the option's value by advancing i. If the option is
        // last, it yields an empty string, which parses as 0. So a bare --block or --bits is
        // rejected by the range checks below, while a bare --tail means no tail.
        auto next = [&]() -> juce::String { return i + 1 < args.size() ? args[++i] : juce::String(); };

        if (a == "-h" || a == "--help")
        {
            std::cout << usage;
            return 0;
        }
        // Options are matched before the '=' test, so anything starting with '-' is an option or
        // an error, never a parameter assignment.
        if (a == "--plugin")
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile(next());
        else if (a == "--preset")
            presetName = next();
        else if (a == "--impulse")
            impulse = true;
        else if (a == "--tail")
            tailSeconds = next().getDoubleValue();
        else if (a == "--block")
            blockSize = next().getIntValue();
        else if (a == "--bits")
            bits = next().getIntValue();
        else if (a.startsWith("-"))
            return fail("unknown option " + a + "\n\n" + usage);
        else if (a.containsChar('='))
            assignments.add(a);
        else
            files.add(a);
    }

    // Impulse mode takes only the output file; otherwise the first name is the input and the
    // second the output.
    if (files.size() != (impulse ? 1 : 2))
        return fail(juce::String("give ") + (impulse ? "one output file" : "an input and an output file") +
                    "\n\n" + usage);
    if (blockSize < 1 || blockSize > 65536)
        return fail("the block size must be 1 to 65536");
    if (bits != 16 && bits != 24 && bits != 32)
        return fail("--bits takes 16, 24 or 32");
    // Written as a negated range test so that a NaN tail is rejected as well.
    if (!(tailSeconds >= 0.0 && tailSeconds <= 600.0))
        return fail("the tail must be 0 to 600 seconds");

    // Without --plugin, the installed bundle wins when it exists, else the one from the build.
    if (bundle == juce::File())
        bundle = quillmere_host::installedBundle().exists() ? quillmere_host::installedBundle()
                                                            : quillmere_host::builtBundle();

    // The output is always the last file name. In impulse mode it is also files[0], so inputFile
    // is then unused and the same-file check is skipped.
    const auto outputFile = juce::File::getCurrentWorkingDirectory().getChildFile(files[files.size() - 1]);
    const auto inputFile = juce::File::getCurrentWorkingDirectory().getChildFile(files[0]);
    if (!impulse && isSameFile(inputFile, outputFile))
        return fail("the output " + files[1] + " is the input file; give another output file");

    // The input.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    double sampleRate = 48000.0;
    juce::AudioBuffer<float> input;

    if (impulse)
    {
        input.setSize(1, 1);
        input.setSample(0, 0, 1.0f);
    }
    else
    {
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(inputFile));
        if (reader == nullptr)
            return fail(whyUnreadable(inputFile));
        // The cap is a sample count, 48000 × 3600 × 8 = 1,382,400,000, not a duration. It keeps
        // the int casts below, and length with up to 600 s of tail added, under the int limit.
        if (reader->lengthInSamples > (juce::int64)sampleRate * 3600 * 8)
            return fail("the input is too long");
        sampleRate = reader->sampleRate;
        // Channels are clamped to one or two. A file with more channels is read as its first two,
        // and the right channel is requested only when a second one is kept.
        input.setSize(juce::jlimit(1, 2, (int)reader->numChannels), (int)reader->lengthInSamples);
        reader->read(&input, 0, input.getNumSamples(), 0, true, input.getNumChannels() > 1);
    }

    // An impulse counts as mono input.
    const bool monoInput = input.getNumChannels() == 1;
    // For example, 48000 input samples at 48000 Hz with the default 3 s tail give 48000 + 144000 =
    // 192000 samples.
    const int length = input.getNumSamples() + (int)std::ceil(tailSeconds * sampleRate);

    // The plug-in.
    juce::String error;
    auto plugin = quillmere_host::load(bundle, sampleRate, blockSize, error);
    if (plugin == nullptr)
        return fail(error.isEmpty() ? "cannot load " + bundle.getFullPathName() : error);

    juce::AudioProcessor::BusesLayout layout;
    // The input bus matches the audio read, while the output bus is always stereo, the same as the
    // output buffer and file.
    layout.inputBuses.add(monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    if (!plugin->setBusesLayout(layout))
        return fail("the plug-in refused the " + juce::String(monoInput ? "mono" : "stereo") + " input");

    // The preset is applied before the ID=value assignments, so command-line values override it.
    if (presetName.isNotEmpty())
    {
        const auto file = presetFile(presetName);
        if (!file.existsAsFile())
            return fail("no preset \"" + presetName + "\" (looked for " + file.getFullPathName() + ")");
        quillmere_host::setComponentState(*plugin, quillmere_host::blobFromXmlText(file.loadFileAsString()));
    }

    for (const auto& assignment : assignments)
    {
        const auto id = assignment.upToFirstOccurrenceOf("=", false, false).trim();
        const auto text = assignment.fromFirstOccurrenceOf("=", false, false).trim();
        const auto value = text.getDoubleValue();
        auto* parameter = quillmere_host::findParameter(*plugin, id);
        if (parameter == nullptr)
            return fail("no parameter " + id + "\n\n" + usage);
        // The parameter is looked up first, so an unknown ID is reported before a bad value. Only
        // digits and dots are accepted, which rejects signs, exponents such as 1e-1 and stray
        // text.
        if (text.isEmpty() || !text.containsOnly("0123456789.") || value < 0.0 || value > 1.0)
            return fail(id + " takes a value from 0 to 1, not \"" + text + "\"");
        parameter->setValueNotifyingHost((float)value);
    }

    std::cout << "plug-in  " << bundle.getFullPathName() << "\n";
    if (presetName.isNotEmpty())
        std::cout << "preset   " << presetName << "\n";
    // Lists each parameter's name, padded to 11 columns, with its value as the plug-in shows it.
    // The list stops at numParameters or the plug-in's own count, whichever is smaller.
    for (int i = 0; i < numParameters && i < plugin->getParameters().size(); ++i)
    {
        auto* p = plugin->getParameters()[i];
        std::cout << "  " << p->getName(32).paddedRight(' ', 11) << p->getCurrentValueAsText() << "\n";
    }

    // Render.
    plugin->prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> output(2, length);
    output.clear();
    // The plug-in processes the output buffer in place, so the input is copied into its start. A
    // mono input fills channel 0 only, and the rest, including the tail, stays zeroed.
    for (int c = 0; c < input.getNumChannels(); ++c)
        output.copyFrom(c, 0, input, c, 0, input.getNumSamples());

    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        // Each block points into output's memory rather than copying it. The last block is
        // shorter: 1000 samples at block size 512 become blocks of 512 and 488.
        juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), 2, start,
                                       std::min(blockSize, length - start));
        plugin->processBlock(block, midi);
    }
    plugin->releaseResources();

    // Write.
    outputFile.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(outputFile);
    if (!stream->openedOk())
        return fail("cannot write " + outputFile.getFullPathName());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, 2, bits, {}, 0));
    if (writer == nullptr)
        return fail("cannot write a WAV file at " + juce::String(sampleRate) + " Hz");
    // Ownership passes only after the writer was created; on the failure path above, the
    // unique_ptr still frees the stream.
    stream.release(); // the writer owns it now
    if (!writer->writeFromAudioSampleBuffer(output, 0, length))
        return fail("writing " + outputFile.getFullPathName() + " failed");
    // Destroying the writer finishes the file and closes the stream it owns before the summary is
    // printed.
    writer.reset();

    // The peak is taken over both channels and the whole length, tail included.
    const float peak = output.getMagnitude(0, length);
    std::cout << "wrote    " << outputFile.getFullPathName() << " (" << juce::String(length / sampleRate, 2)
              << " s, " << sampleRate << " Hz, stereo), peak " << decibels(peak) << " dBFS\n";
    if (peak == 0.0f)
        std::cout << "The output is silent: Dry and Wet are at 0. Set some values, e.g. Dry=1 Wet=0.5.\n";
    return 0;
}
