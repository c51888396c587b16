/*
 * Checks that records survive a round trip through a keyed archive, that the layout matches what
 * other programs read and write, and that malformed input ends in an error. Small record types
 * write their fields under string keys and are rebuilt by decoders registered under their class
 * names at start-up. Unarchiving also takes a list of permitted classes, so a record needs both a
 * decoder and a place on that list. Other tests build archives by hand, as property list nodes or
 * as raw bytes, to reach shapes the archiver would not write.
 */
#include "foundation/FileManager.h"
#include "foundation/KeyedArchiver.h"
#include "foundation/KeyedUnarchiver.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using fnd::ArchiveValue;
using fnd::KeyedArchiver;
using fnd::KeyedUnarchiver;

namespace {

// A clip-like record with one field of every kind the app stores.
struct Clip : fnd::Codable
{
    // The optional fields tell a value that was not stored from one that is zero or empty. The
    // plain ones below cannot: a missing key reads as 0 or false.
    std::optional<std::string> title;
    std::optional<std::int64_t> index;
    std::optional<double> startTime;
    std::optional<std::string> videoUrl;
    std::optional<fnd::Data> image;
    double pitch = 0;
    float delayTime = 0;
    std::int32_t scene = 0;
    std::int64_t solo = 0;
    bool flag = false;
    std::vector<float> equalizer;

    // This name is written into the archive and leads to the decoder on reading, so it must match
    // the name passed to registerCodingClass.
    std::string codingClassName() const override { return "TestClip"; }
    // The keys have to agree with decode by hand, and some differ from the field names: title is
    // stored as "name", equalizer as "equalizerValues". A mismatch raises no error; the field just
    // comes back empty or zero.
    void encode(KeyedArchiver& c) const override
    {
        c.encodeObject("name", title);
        c.encodeObject("index", index);
        c.encodeObject("startTime", startTime);
        // The wrapper marks the string as a URL, so that it is stored as a URL object and asUrl
        // finds it. The test comes first because an empty optional must not be dereferenced.
        if (videoUrl) c.encodeObject("videoUrl", ArchiveValue::url(*videoUrl));
        if (image) c.encodeObject("image", ArchiveValue::image(*image));
        c.encodeDouble("pitch", pitch);
        c.encodeFloat("delayTime", delayTime);
        c.encodeInt32("scene", scene);
        c.encodeInteger("solo", solo);
        c.encodeBool("flag", flag);
        c.encodeObject("equalizerValues", equalizer);
    }
    // Takes the fields by key, so their order does not matter. A value that is missing or of
    // another kind gives an empty result and leaves the field at its default, without failing the
    // record.
    static std::shared_ptr<fnd::Codable> decode(KeyedUnarchiver& d)
    {
        auto c = std::make_shared<Clip>();
        if (auto s = d.decodeObject("name").asString()) c->title = *s;
        c->index = d.decodeObject("index").asInteger();
        c->startTime = d.decodeObject("startTime").asDouble();
        if (auto u = d.decodeObject("videoUrl").asUrl()) c->videoUrl = *u;
        if (auto png = d.decodeObject("image").asImagePNG()) c->image = *png;
        c->pitch = d.decodeDouble("pitch");
        c->delayTime = d.decodeFloat("delayTime");
        c->scene = d.decodeInt32("scene");
        c->solo = d.decodeInteger("solo");
        c->flag = d.decodeBool("flag");
        if (auto eq = d.decodeObject("equalizerValues").asNumbers()) {
            c->equalizer.assign(eq->begin(), eq->end());
        }
        return c;
    }
};

struct History : fnd::Codable
{
    std::vector<std::shared_ptr<Clip>> clips;
    std::int64_t position = 0;
    std::string codingClassName() const override { return "TestHistory"; }
    void encode(KeyedArchiver& c) const override
    {
        c.encodeObject("cmdArray", clips);
        c.encodeInteger("curIndex", position);
    }
    static std::shared_ptr<fnd::Codable> decode(KeyedUnarchiver& d)
    {
        auto h = std::make_shared<History>();
        // A missing or unsuitable array becomes an empty list, so a history can still be read
        // without its clips.
        h->clips = d.decodeObject("cmdArray").asRecords<Clip>().value_or(std::vector<std::shared_ptr<Clip>>{});
        h->position = d.decodeInteger("curIndex");
        return h;
    }
};

struct Project : fnd::Codable
{
    std::optional<std::string> name;
    std::vector<std::vector<std::shared_ptr<Clip>>> tracks;
    std::shared_ptr<History> history;
    // The type is the base class, so a project can even hold itself here.
    std::shared_ptr<fnd::Codable> extra; // anything, for hostile cases
    std::string codingClassName() const override { return "TestProject"; }
    // The chain goes into the class entry of the archive, the record's own class first and its
    // bases after it. The Python test reads it back as "TestProject,TestBase,NSObject".
    std::vector<std::string> codingClassChain() const override { return {"TestProject", "TestBase", "NSObject"}; }
    void encode(KeyedArchiver& c) const override
    {
        c.encodeObject("name", name);
        c.encodeObject("trackDataArray", tracks);
        c.encodeObject("cmdQueue", history);
        c.encodeObject("extra", extra);
        // Written for the Python test and not taken up by decode, so it also shows that a key
        // nobody asks for does no harm.
        c.encodeInteger("sampleRate", 44100);
    }
    static std::shared_ptr<fnd::Codable> decode(KeyedUnarchiver& d)
    {
        auto p = std::make_shared<Project>();
        if (auto s = d.decodeObject("name").asString()) p->name = *s;
        if (auto t = d.decodeObject("trackDataArray").asRecordArrays<Clip>()) p->tracks = *t;
        p->history = d.decodeObject("cmdQueue").asRecord<History>();
        // asRecord with the base class accepts whichever permitted record was stored.
        p->extra = d.decodeObject("extra").asRecord<fnd::Codable>();
        return p;
    }
};

// The permitted classes for archives that may hold all three records. Registering a class is not
// enough: one left off the list passed to unarchive is refused.
const std::vector<std::string> allClasses = {"TestClip", "TestHistory", "TestProject"};

struct Registered
{
    Registered()
    {
        fnd::registerCodingClass("TestClip", Clip::decode);
        fnd::registerCodingClass("TestHistory", History::decode);
        fnd::registerCodingClass("TestProject", Project::decode);
    }
};
// Its constructor runs before main, so the decoders are in place whichever test runs first or
// alone.
const Registered registered;

// A clip with all fields set. The fractions are sums of powers of two, such as 1.25 and -300.5, so
// float and double come back exactly and can be compared with ==. The title goes beyond ASCII, and
// the image is a few bytes rather than a real picture, so it has to be stored without being
// decoded.
std::shared_ptr<Clip> fullClip()
{
    auto c = std::make_shared<Clip>();
    c->title = "Rec-0315-142501 “quoted” 中文";
    c->index = 1700000000;
    c->startTime = 1.25;
    c->videoUrl = "file:///tmp/a%20b.mp4";
    c->image = fnd::Data{0x89, 'P', 'N', 'G', 0, 1, 2};
    c->pitch = -300.5;
    c->delayTime = 0.75f;
    c->scene = -5;
    c->solo = -1;
    c->flag = true;
    c->equalizer = {0, 1.5f, -12, 3, 0, 0, 0, 0, 0, 24};
    return c;
}

// Covers the awkward shapes in one record: a clip with nothing set, an empty track between filled
// ones, a negative position, and one clip held by both a track and the history.
std::shared_ptr<Project> sampleProject()
{
    auto p = std::make_shared<Project>();
    p->name = "Prj-0101-000000";
    auto shared = fullClip();
    auto bare = std::make_shared<Clip>();
    p->tracks = {{shared, bare}, {}, {fullClip()}};
    p->history = std::make_shared<History>();
    p->history->clips = {shared, fullClip()};
    p->history->position = -1;
    return p;
}

void expectSameClip(const Clip& a, const Clip& b)
{
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.startTime, b.startTime);
    EXPECT_EQ(a.videoUrl, b.videoUrl);
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.pitch, b.pitch);
    EXPECT_EQ(a.delayTime, b.delayTime);
    EXPECT_EQ(a.scene, b.scene);
    EXPECT_EQ(a.solo, b.solo);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.equalizer, b.equalizer);
}

// Expects instead of asserting, because an assertion cannot be used in a function that returns a
// value. After a failure the caller gets no bytes, which unarchive refuses, so the test goes on to
// fail there too.
fnd::Data archived(const ArchiveValue& root)
{
    auto bytes = KeyedArchiver::archive(root);
    EXPECT_TRUE(bytes.ok()) << bytes.message();
    return bytes.ok() ? *bytes : fnd::Data{};
}

// Takes over p and frees it together with everything put into it, so callers must not use the node
// afterwards. The bytes are copied out before the library's buffer is released.
fnd::Data toBinary(plist_t p)
{
    char* bin = nullptr;
    uint32_t len = 0;
    plist_to_bin(p, &bin, &len);
    fnd::Data d(bin, bin + len);
    plist_to_bin_free(bin);
    plist_free(p);
    return d;
}

std::string runPython(const std::string& script, const std::filesystem::path& file)
{
    // The script stands between single quotes for the shell, so it must not contain one; its own
    // strings use double quotes. Standard error joins the output, so a Python traceback appears in
    // the failed comparison.
    const std::string cmd = "python3 -c '" + script + "' '" + file.string() + "' 2>&1";
    // pclose as the deleter closes the pipe and waits for Python on the way out.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
    return out;
}

} // namespace

TEST(KeyedArchive, RecordsOfEveryKindComeBackAsWritten)
{
    const auto project = sampleProject();
    auto back = KeyedUnarchiver::unarchive(archived(project), allClasses);
    ASSERT_TRUE(back.ok()) << back.message();
    auto p = back->asRecord<Project>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, project->name);
    ASSERT_EQ(p->tracks.size(), 3u);
    ASSERT_EQ(p->tracks[0].size(), 2u);
    // The empty track must stay in its place; if it were dropped, the clips of the third track
    // would move to index 1.
    EXPECT_TRUE(p->tracks[1].empty());
    expectSameClip(*p->tracks[0][0], *project->tracks[0][0]);
    expectSameClip(*p->tracks[0][1], *project->tracks[0][1]);
    expectSameClip(*p->tracks[2][0], *project->tracks[2][0]);
    ASSERT_TRUE(p->history);
    EXPECT_EQ(p->history->position, -1);
    ASSERT_EQ(p->history->clips.size(), 2u);
    // A record stored twice is one object when read back, as it was when written.
    EXPECT_EQ(p->history->clips[0], p->tracks[0][0]);

    // An array of records at the root, and roots that are no record.
    const std::vector<std::shared_ptr<Clip>> list = {fullClip(), std::make_shared<Clip>()};
    auto arr = KeyedUnarchiver::unarchive(archived(list), {"TestClip"});
    ASSERT_TRUE(arr.ok()) << arr.message();
    ASSERT_TRUE(arr->asRecords<Clip>());
    EXPECT_EQ(arr->asRecords<Clip>()->size(), 2u);
    // The list of permitted classes is empty, so an array needs no entry of its own; only the
    // records inside it do.
    auto empty = KeyedUnarchiver::unarchive(archived(std::vector<std::shared_ptr<Clip>>{}), {});
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->asRecords<Clip>() && empty->asRecords<Clip>()->empty());
    auto text = KeyedUnarchiver::unarchive(archived("just text"), {});
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text->asString(), "just text");
}

TEST(KeyedArchive, MissingKeysDecodeAsZeroAndScalarsAsNumbers)
{
    struct Probe : fnd::Codable
    {
        std::string codingClassName() const override { return "TestProbe"; }
        void encode(KeyedArchiver& c) const override
        {
            c.encodeInteger("n", 7);
            c.encodeDouble("d", 2.5);
            c.encodeBool("b", true);
            c.encodeObject("s", "text");
        }
    };
    // Static, because the decoder below captures nothing and can still reach them. The plain
    // values start opposite to what is expected, such as -1 for a number that should read as 0, so
    // a decoder that never ran would be noticed.
    static ArchiveValue n, d, b, s, missing;
    static std::int64_t missingInt = -1, textAsInt = -1;
    static double missingDouble = -1;
    static bool missingBool = true, hasN = false, hasMissing = true;
    fnd::registerCodingClass("TestProbe", [](KeyedUnarchiver& u) -> std::shared_ptr<fnd::Codable> {
        n = u.decodeObject("n");
        d = u.decodeObject("d");
        b = u.decodeObject("b");
        s = u.decodeObject("s");
        missing = u.decodeObject("none");
        missingInt = u.decodeInteger("none");
        textAsInt = u.decodeInteger("s");
        missingDouble = u.decodeDouble("none");
        missingBool = u.decodeBool("none");
        hasN = u.containsValue("n");
        hasMissing = u.containsValue("none");
        return std::make_shared<Probe>();
    });
    auto r = KeyedUnarchiver::unarchive(archived(std::make_shared<Probe>()), {"TestProbe"});
    ASSERT_TRUE(r.ok()) << r.message();
    // Scalars written with encodeInteger, encodeDouble and encodeBool can also be fetched as
    // objects, and they keep their kind: 7 stays an integer and true does not turn into 1.
    EXPECT_EQ(n.kind(), ArchiveValue::Kind::Integer);
    EXPECT_EQ(n.asInteger(), 7);
    EXPECT_EQ(d.kind(), ArchiveValue::Kind::Real);
    EXPECT_EQ(d.asDouble(), 2.5);
    EXPECT_EQ(b.kind(), ArchiveValue::Kind::Boolean);
    EXPECT_EQ(*s.asString(), "text");
    EXPECT_TRUE(missing.isNull());
    EXPECT_EQ(missingInt, 0);
    // Text under a key read as an integer gives 0, just as a missing key does, and does not fail
    // the archive. containsValue is the way to tell that a key is missing.
    EXPECT_EQ(textAsInt, 0);
    EXPECT_EQ(missingDouble, 0);
    EXPECT_FALSE(missingBool);
    EXPECT_TRUE(hasN);
    EXPECT_FALSE(hasMissing);
}

TEST(KeyedArchive, IsAKeyedArchiveThatPythonReads)
{
    TempHome home;
    const auto file = home.path / "p.archive";
    ASSERT_TRUE(fnd::FileManager::writeFile(file, archived(sampleProject())));
    // Follows the references by hand: get turns a UID into the entry at that index of $objects.
    // Texts, URLs, arrays and number objects lie behind such references, while plain scalars like
    // sampleRate and scene sit in the record itself. Entry 0 is $null, which is what the missing
    // base of the URL points to.
    const std::string script = R"PY(
import plistlib, sys
a = plistlib.load(open(sys.argv[1], "rb"))
o = a["$objects"]
assert isinstance(a["$top"]["root"], plistlib.UID)
def get(u): return o[u.data]
root = get(a["$top"]["root"])
cls = get(root["$class"])
tracks = get(root["trackDataArray"])
first = get(get(tracks["NS.objects"][0])["NS.objects"][0])
print(a["$archiver"], a["$version"], o[0])
print(cls["$classname"], ",".join(cls["$classes"]), get(tracks["$class"])["$classname"])
print(get(root["name"]), root["sampleRate"], first["scene"], first["solo"], first["pitch"], first["flag"])
url = get(first["videoUrl"])
print(get(url["$class"])["$classname"], o[url["NS.base"].data], get(url["NS.relative"]))
print(get(first["index"]), get(first["image"])["UIImagePNGData"][:4])
)PY";
    EXPECT_EQ(runPython(script, file),
              "NSKeyedArchiver 100000 $null\n"
              "TestProject TestProject,TestBase,NSObject NSArray\n"
              "Prj-0101-000000 44100 -5 -1 -300.5 True\n"
              "NSURL $null file:///tmp/a%20b.mp4\n"
              "1700000000 b'\\x89PNG'\n");
}

TEST(KeyedArchive, HandBuiltArchiveDecodes)
{
    // The layout as another archiver writes it: mutable containers, NS.string texts, a URL
    // with a base, numbers as objects, class entries shared between objects, images.
    plist_t objects = plist_new_array();
    // A UID is the position in this array, so the order of the calls must match the numbers noted
    // beside them; inserting an entry shifts all that follow. References may point ahead, as the
    // list does to 3 and 4. The array takes over each node.
    auto add = [&](plist_t node) { plist_array_append_item(objects, node); };
    auto cls = [](const char* name) {
        plist_t c = plist_new_dict();
        plist_dict_set_item(c, "$classname", plist_new_string(name));
        plist_t chain = plist_new_array();
        plist_array_append_item(chain, plist_new_string(name));
        plist_array_append_item(chain, plist_new_string("NSObject"));
        plist_dict_set_item(c, "$classes", chain);
        return c;
    };
    add(plist_new_string("$null")); // 0
    plist_t list = plist_new_dict(); // 1: NSMutableArray of two clips
    plist_t refs = plist_new_array();
    plist_array_append_item(refs, plist_new_uid(3));
    plist_array_append_item(refs, plist_new_uid(4));
    plist_dict_set_item(list, "NS.objects", refs);
    plist_dict_set_item(list, "$class", plist_new_uid(2));
    add(list);
    add(cls("NSMutableArray")); // 2
    for (int i = 0; i < 2; ++i) {  // 3, 4: clips
        plist_t clip = plist_new_dict();
        plist_dict_set_item(clip, "$class", plist_new_uid(5));
        plist_dict_set_item(clip, "name", plist_new_uid(6));
        // A negative number goes in as its unsigned 64-bit pattern: -3 becomes 2^64 - 3 and has to
        // come back as -3.
        plist_dict_set_item(clip, "scene", plist_new_uint(static_cast<uint64_t>(-3 - i)));
        plist_dict_set_item(clip, "pitch", plist_new_real(0.5 * i));
        // Here the number is reached through a reference, while scene above is stored in place;
        // both forms must read as numbers.
        plist_dict_set_item(clip, "index", plist_new_uid(7));
        plist_dict_set_item(clip, "videoUrl", plist_new_uid(9));
        // The first clip gets entry 14, without PNG bytes, and the second gets entry 15, with
        // them.
        plist_dict_set_item(clip, "image", plist_new_uid(14 + i)); // stored another way; PNG bytes
        add(clip);
    }
    add(cls("TestClip")); // 5
    plist_t str = plist_new_dict(); // 6: NSMutableString
    plist_dict_set_item(str, "NS.string", plist_new_string("song"));
    plist_dict_set_item(str, "$class", plist_new_uid(8));
    add(str);
    add(plist_new_uint(42)); // 7: a number object
    add(cls("NSMutableString")); // 8
    plist_t url = plist_new_dict(); // 9: relative URL with a base
    plist_dict_set_item(url, "NS.base", plist_new_uid(10));
    plist_dict_set_item(url, "NS.relative", plist_new_uid(11));
    plist_dict_set_item(url, "$class", plist_new_uid(12));
    add(url);
    plist_t base = plist_new_dict(); // 10
    plist_dict_set_item(base, "NS.base", plist_new_uid(0));
    plist_dict_set_item(base, "NS.relative", plist_new_uid(13));
    plist_dict_set_item(base, "$class", plist_new_uid(12));
    add(base);
    add(plist_new_string("b.mp4")); // 11
    add(cls("NSURL")); // 12
    add(plist_new_string("file:///media/")); // 13
    plist_t foreignImage = plist_new_dict(); // 14: an image without PNG bytes
    plist_dict_set_item(foreignImage, "UIImageData", plist_new_data("xyz", 3));
    plist_dict_set_item(foreignImage, "$class", plist_new_uid(16));
    add(foreignImage);
    plist_t pngImage = plist_new_dict(); // 15
    plist_dict_set_item(pngImage, "UIImagePNGData", plist_new_data("\x89PNG", 4));
    plist_dict_set_item(pngImage, "$class", plist_new_uid(16));
    add(pngImage);
    add(cls("UIImage")); // 16

    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$version", plist_new_uint(100000));
    plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(archive, "$top", top);
    plist_dict_set_item(archive, "$objects", objects);

    // Only the record class is listed; the mutable containers, strings, URLs and images are
    // accepted without an entry.
    auto r = KeyedUnarchiver::unarchive(toBinary(archive), {"TestClip"});
    ASSERT_TRUE(r.ok()) << r.message();
    auto clips = r->asRecords<Clip>();
    ASSERT_TRUE(clips);
    ASSERT_EQ(clips->size(), 2u);
    EXPECT_EQ((*clips)[0]->title, "song");
    EXPECT_EQ((*clips)[0]->scene, -3);
    EXPECT_EQ((*clips)[1]->scene, -4);
    EXPECT_EQ((*clips)[1]->pitch, 0.5);
    EXPECT_EQ((*clips)[1]->index, 42);
    EXPECT_EQ((*clips)[0]->videoUrl, "file:///media/b.mp4");
    EXPECT_EQ((*clips)[0]->equalizer.size(), 0u);
    // An image stored in an unknown way is left out, and the rest of the clip is kept.
    EXPECT_FALSE((*clips)[0]->image);
    EXPECT_EQ((*clips)[1]->image, (fnd::Data{0x89, 'P', 'N', 'G'}));
}

namespace {

// A binary property list of arrays only, written byte by byte: arrays[i] lists the objects
// that array i holds. Lets a test build shapes no writer would make.
fnd::Data rawArrays(const std::vector<std::vector<uint32_t>>& arrays)
{
    fnd::Data b = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    // Writes the low n bytes of v with the highest first, as the format wants: 300 in 4 bytes
    // becomes 00 00 01 2C.
    auto be = [&](uint64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    std::vector<uint64_t> offsets;
    for (const auto& children : arrays) {
        // Noted before the marker is written, since the offset table must point at the marker.
        offsets.push_back(b.size());
        // The low half of the marker holds the count up to 14, so two children give 0xA2. A low
        // half of 15 says that the count follows as an integer, and 0x12 announces one of 4 bytes.
        if (children.size() < 15) {
            b.push_back(static_cast<uint8_t>(0xA0 | children.size()));
        } else {
            b.push_back(0xAF);
            b.push_back(0x12);
            be(children.size(), 4);
        }
        for (uint32_t c : children) be(c, 4);
    }
    const uint64_t table = b.size();
    for (uint64_t o : offsets) be(o, 4);
    // The trailer is 32 bytes: these 6, two size bytes, and three numbers of 8 bytes. Offsets and
    // references are both written with 4 bytes above, so the two sizes must be 4 as well.
    for (int i = 0; i < 6; ++i) b.push_back(0);
    b.push_back(4); // offset size
    b.push_back(4); // reference size
    be(arrays.size(), 8);
    be(0, 8); // top object
    be(table, 8);
    return b;
}

// A keyed archive from a hand-made object table; `root` is the root's UID.
fnd::Data keyedArchive(plist_t objects, uint64_t root)
{
    // Takes over objects, which toBinary frees with the rest of the archive.
    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_dict_set_item(archive, "$version", plist_new_uint(100000));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(root));
    plist_dict_set_item(archive, "$top", top);
    plist_dict_set_item(archive, "$objects", objects);
    return toBinary(archive);
}

plist_t classEntry(const char* name)
{
    plist_t c = plist_new_dict();
    plist_dict_set_item(c, "$classname", plist_new_string(name));
    return c;
}

// $null, then an object of class `name` (UID 1) whose key "extra" refers to `extraUid`, then
// the class entry (UID 2).
fnd::Data recordReferring(const char* name, uint64_t extraUid)
{
    // The value of extraUid chooses the case: 0 points to $null and is valid, 1 makes the record
    // hold itself, and 999 lies beyond the three entries.
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t rec = plist_new_dict();
    plist_dict_set_item(rec, "$class", plist_new_uid(2));
    plist_dict_set_item(rec, "extra", plist_new_uid(extraUid));
    plist_array_append_item(objects, rec);
    plist_array_append_item(objects, classEntry(name));
    return keyedArchive(objects, 1);
}

// Arrays holding each other through UIDs `levels` deep: flat as a property list, deep as objects.
fnd::Data arraysNestedByReference(uint32_t levels)
{
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_array_append_item(objects, classEntry("NSArray")); // UID 1
    // Array i has UID i + 2 and refers to i + 3, and the last one is empty. With three levels the
    // chain is 2, 3, 4. The nesting exists only through references, so a limit on property list
    // depth alone would not catch it.
    for (uint32_t i = 0; i < levels; ++i) {
        plist_t arr = plist_new_dict();
        plist_t refs = plist_new_array();
        if (i + 1 < levels) plist_array_append_item(refs, plist_new_uid(i + 3));
        plist_dict_set_item(arr, "NS.objects", refs);
        plist_dict_set_item(arr, "$class", plist_new_uid(1));
        plist_array_append_item(objects, arr);
    }
    return keyedArchive(objects, 2);
}

fnd::Data withoutKey(const char* key)
{
    // Builds the same small archive with a text as its root for each case and then takes one key
    // out, so the cases differ in that key alone.
    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_array_append_item(objects, plist_new_string("text"));
    plist_t archive = plist_new_dict();
    plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(1));
    plist_dict_set_item(archive, "$top", top);
    plist_dict_set_item(archive, "$objects", objects);
    plist_dict_remove_item(archive, key);
    return toBinary(archive);
}

} // namespace

TEST(KeyedArchive, HostileArchivesAreRefused)
{
    std::vector<std::vector<uint32_t>> deep(100000);
    // Array i holds array i + 1 and the last is empty, so a reader that calls itself for each
    // level would need 100000 nested calls.
    for (uint32_t i = 0; i + 1 < deep.size(); ++i) deep[i] = {i + 1};
    std::vector<std::vector<uint32_t>> laughs(48);
    // Each array holds the next one twice. The file stays tiny, but 48 arrays give 47 doublings,
    // or 2^47 ways to the last one, so a reader that expands each reference would not finish.
    for (uint32_t i = 0; i + 1 < laughs.size(); ++i) laughs[i] = {i + 1, i + 1};
    fnd::Data randomBytes(4096);
    // A fixed formula instead of a random source, so a failure can be repeated. Index 1 gives
    // 2654435761 >> 13 = 324027, whose low byte is 0xBB.
    for (size_t i = 0; i < randomBytes.size(); ++i) randomBytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);

    const std::pair<const char*, fnd::Data> cases[] = {
        {"empty", {}},
        {"random bytes", randomBytes},
        {"plist header only", {'b', 'p', 'l', 'i', 's', 't', '0', '0'}},
        {"plist nested 100000 deep", rawArrays(deep)},
        {"plist array holding itself", rawArrays({{0}})},
        {"plist references doubling 48 times", rawArrays(laughs)},
        {"root is an array", rawArrays({{}})},
        {"no $archiver", withoutKey("$archiver")},
        {"no $top", withoutKey("$top")},
        {"no $objects", withoutKey("$objects")},
        {"record referring to itself", recordReferring("TestProject", 1)},
        {"reference out of range", recordReferring("TestProject", 999)},
        {"root out of range", keyedArchive(plist_new_array(), 5)},
        {"objects nested 1000 deep by reference", arraysNestedByReference(1000)},
        {"unknown class", recordReferring("EvilClass", 0)},
        {"class not on the allow-list", archived(std::vector<std::shared_ptr<Clip>>{fullClip()})},
    };
    for (const auto& [what, bytes] : cases) {
        // The list shapes two of the cases. EvilClass is permitted but has no decoder, while
        // TestClip has a decoder but is not permitted; both must fail.
        auto r = KeyedUnarchiver::unarchive(bytes, {"TestProject", "EvilClass"});
        EXPECT_FALSE(r.ok()) << what;
        EXPECT_FALSE(r.message().empty()) << what;
    }
    // The same shapes within bounds decode.
    EXPECT_TRUE(KeyedUnarchiver::unarchive(arraysNestedByReference(50), {}).ok());
    // The same builder with UID 0 succeeds, so the refusals above come from the bad reference and
    // not from the way the archive is built.
    EXPECT_TRUE(KeyedUnarchiver::unarchive(recordReferring("TestProject", 0), {"TestProject"}).ok());
}

TEST(KeyedArchive, DamagedArchivesNeverCrash)
{
    const fnd::Data good = archived(sampleProject());
    // Tries every proper prefix, the empty one included. The trailer stands at the end of a binary
    // property list, so a shortened file has lost part of it.
    for (size_t n = 0; n < good.size(); ++n) {
        fnd::Data cut(good.begin(), good.begin() + static_cast<long>(n));
        EXPECT_FALSE(KeyedUnarchiver::unarchive(cut, allClasses).ok()) << "cut at " << n;
    }
    // Every byte flipped in turn: an error or a value, never a crash.
    size_t refused = 0;
    for (size_t i = 0; i < good.size(); ++i) {
        // The masks flip the lowest bit, the highest bit and all bits: 0x41 becomes 0x40, 0xC1 and
        // 0xBE.
        for (uint8_t mask : {0x01, 0x80, 0xFF}) {
            fnd::Data bad = good;
            bad[i] ^= mask;
            refused += !KeyedUnarchiver::unarchive(bad, allClasses).ok();
        }
    }
    // A flip inside a text or number can leave a valid archive with another value, so the test
    // asks for some refusals and not for a fixed count.
    EXPECT_GT(refused, 0u);
}

TEST(KeyedArchive, RecordHoldingItselfIsNotWritten)
{
    auto p = std::make_shared<Project>();
    // The archiver has to notice that it is already writing this record; following the reference
    // would not end.
    p->extra = p;
    auto bytes = KeyedArchiver::archive(p);
    EXPECT_FALSE(bytes.ok());
    // Breaks the cycle of shared pointers, which would otherwise keep the project alive for good.
    p->extra = nullptr;
}

TEST(KeyedArchive, TextsAreStoredWholeOrTheArchiveFails)
{
    // Accented and four-byte characters, a text too long for a one-byte length, and an empty text,
    // which must come back as empty and not as missing.
    const std::string good[] = {"café take.wav", "鼓 🥁", std::string(300, 'x'), std::string()};
    for (const auto& text : good) {
        auto clip = std::make_shared<Clip>();
        clip->title = text;
        clip->videoUrl = "/Documents/" + text;
        auto back = KeyedUnarchiver::unarchive(archived(clip), allClasses);
        ASSERT_TRUE(back.ok()) << back.message();
        EXPECT_EQ(back->asRecord<Clip>()->title, text);
        EXPECT_EQ(back->asRecord<Clip>()->videoUrl, "/Documents/" + text);
    }
    // A Latin-1 byte in a text and alone, a zero byte inside, an encoded surrogate, an overlong
    // form of the slash, and a character cut short. The zero byte needs the explicit length of 3,
    // or the string would end after "a".
    const std::string bad[] = {"caf\xe9 take.wav", "\xe9",     std::string("a\0b", 3),
                               "\xed\xa0\x80",     "\xc0\xaf", "cut\xf0\x9f"};
    for (const auto& text : bad) {
        auto clip = std::make_shared<Clip>();
        clip->title = "fine";
        clip->videoUrl = text;
        EXPECT_FALSE(KeyedArchiver::archive(clip).ok()) << text;
        // The URL was tried first beside a good title. With it gone, the second failure can only
        // come from the title, so both ways of storing text are checked.
        clip->videoUrl.reset();
        clip->title = text;
        auto bytes = KeyedArchiver::archive(clip);
        EXPECT_FALSE(bytes.ok()) << text;
        EXPECT_NE(bytes.message().find("UTF-8"), std::string::npos);
    }
}

// Files written elsewhere may hold single-byte texts; each is read as Latin-1 so that the record
// stays whole and can be written again.
TEST(KeyedArchive, TextsThatAreNotUtf8ReadAsLatin1AndAreStoredAgain)
{
    // Each byte of a text that is not UTF-8 stands for the code point of the same number, so 0xE9
    // reads as é (U+00E9) and 0x80 as U+0080. The last case is valid UTF-8 and must not be read as
    // two Latin-1 characters.
    const struct
    {
        std::string written, read;
    } cases[] = {
        {"caf\xe9", "café"},
        {"\xe9t\xe9", "été"},
        {"a\x80\xff", "a\u0080ÿ"},
        {"\xc3\xa9", "é"}, // valid UTF-8 stays
    };
    for (const auto& c : cases) {
        // Written with a placeholder of the same length, then the bytes are put in its place.
        const std::string placeholder(c.written.size(), 'q');
        auto clip = std::make_shared<Clip>();
        clip->title = placeholder;
        clip->videoUrl = "/Documents/" + placeholder + ".wav";
        fnd::Data bytes = archived(clip);
        const auto find = [&](fnd::Data::iterator from) {
            return std::search(from, bytes.end(), placeholder.begin(), placeholder.end());
        };
        // Replaces the placeholder in both the title and the URL. std::copy returns the end of
        // what it wrote, so the search goes on from there.
        for (auto at = find(bytes.begin()); at != bytes.end(); at = find(at))
            at = std::copy(c.written.begin(), c.written.end(), at);

        auto back = KeyedUnarchiver::unarchive(bytes, allClasses);
        ASSERT_TRUE(back.ok()) << back.message();
        auto read = back->asRecord<Clip>();
        EXPECT_EQ(read->title, c.read);
        EXPECT_EQ(read->videoUrl, "/Documents/" + c.read + ".wav");
        // What was read is now proper UTF-8, so the archiver, which refuses the original bytes,
        // accepts it, and a second reading changes nothing more.
        auto again = KeyedUnarchiver::unarchive(archived(read), allClasses);
        ASSERT_TRUE(again.ok()) << again.message();
        EXPECT_EQ(again->asRecord<Clip>()->title, c.read);
    }
}
