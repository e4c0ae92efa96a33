// The synthesis interface: the caller's block, the packages, sessions and the per-sentence
// driver. Audio is produced inside the pull, one sentence at a time.
#include "tts/jTTS.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tts/Engine.h"
#include "tts/english/EnglishFrontEnd.h"

using namespace tts;

namespace tts {

namespace {
std::atomic<AllocSite> g_failingSite{AllocSite::None};
}  // namespace

void SetAllocationFailure(AllocSite site) {
    g_failingSite = site;
}
bool AllocationFails(AllocSite site) {
    return site != AllocSite::None && g_failingSite.load(std::memory_order_relaxed) == site;
}

}  // namespace tts

namespace {

// A package is opened only when a regular file stands at its name: a FIFO there is refused, never
// waited on (the start would hang), and a folder fails here rather than at its first read.
FILE* openPackage(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE* f = nullptr;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return f;
}

JTTSGLOBALDATA* block(JTTS_HANDLE h) {
    return static_cast<JTTSGLOBALDATA*>(h);
}

void defaultHandleData(JTTSHANDLEDATA* hd) {
    std::memset(hd, 0, sizeof *hd);
    hd->cfg.codePage = 936;
    hd->cfg.pitch = hd->cfg.volume = hd->cfg.speed = 500;
}

int formatForRate(int rate) {
    switch (rate) {
        case 8000:
            return 6;
        case 16000:
            return 8;
        case 22050:
            return 12;
        default:
            return 0;
    }
}

void closeFiles(TTSENGINE* e) {
    for (FILE** f : {&e->cnFile, &e->enFile, &e->dmFile}) {
        if (*f) std::fclose(*f);
        *f = nullptr;
    }
}

void destroyEngine(JTTSGLOBALDATA* g) {
    TTSENGINE* e = g->engine;
    if (!e) return;
    if (e->english) EngFE_Free(static_cast<ENGFE*>(e->english));
    e->english = nullptr;
    if (e->speech && e->speech->enSynth) EngEmb_Free(static_cast<ENGEMB*>(e->speech->enSynth));
    if (e->speech) e->speech->enSynth = nullptr;
    closeFiles(e);
    delete e->generic;
    delete e->speech;
    delete e->domainDict;
    delete e;
    g->engine = nullptr;
}

TTSENGINE* engineOf(JTTS_HANDLE h) {
    return h ? block(h)->engine : nullptr;
}

void releaseEngineSession(TTSENGINESESSION* s) {
    if (!s) return;
    s->magic = 0;
    std::free(s->units);
    std::free(s->play.coded);
    std::free(s->play.samples);
    std::free(s->play.modified);
    std::free(s);
}

// The per-sentence driver.
void PlayText(TTSENGINE* e, TTSENGINESESSION* s) {
    TEXTSEGMENT* seg = s->segment;
    TAGINFO tags[kSentenceUnits];
    int tagCount = 0;
    std::memset(e->sentence, 0, sizeof e->sentence);
    s->play.count = 0;
    if (!GetSentence(e, seg, &s->textPos, &s->tagCursor, e->sentence, tags, &tagCount) ||
        e->sentence[0] == 0)
        return;
    // the sentence's markers' argument texts are read from the session's copy of the text
    TTSCFG cfg = seg->run;
    for (int i = 0; e->sentence[i]; ++i) {
        uint16_t c = e->sentence[i];
        if (c < 768 || c > 4095) continue;
        const TAGINFO& t = tags[c - 768];
        auto pick = [&](int16_t def) {
            return t.value == -1 ? def : static_cast<int16_t>(t.value);
        };
        switch (t.type) {
            case 0:
                cfg.pitch = seg->def.pitch;
                cfg.volume = seg->def.volume;
                cfg.speed = seg->def.speed;
                cfg.puncMode = seg->def.puncMode;
                cfg.digitMode = seg->def.digitMode;
                cfg.engMode = seg->def.engMode;
                break;
            case 3:
                cfg.puncMode = pick(seg->def.puncMode);
                break;
            case 4:
                cfg.digitMode = pick(seg->def.digitMode);
                break;
            case 5:
                cfg.engMode = pick(seg->def.engMode);
                break;
            case 6:
                cfg.volume = pick(seg->def.volume);
                break;
            case 7:
                cfg.pitch = pick(seg->def.pitch);
                break;
            case 8:
                cfg.speed = pick(seg->def.speed);
                break;
            default:
                break;
        }
    }
    TTSSTRUCTARRAY records;
    // the front end's failure (memory ran out) ends the session with its code
    if (int rc = AnalysisText(e, s->domain, e->sentence, tags, &records, seg->def, seg->run))
        s->error = rc;
    // the unit list grows with the sentence
    if (static_cast<int>(records.size()) > s->unitCapacity) {
        auto* grown =
            static_cast<SYLINFO*>(std::realloc(s->units, sizeof(SYLINFO) * records.size()));
        if (!grown) return;
        s->units = grown;
        s->unitCapacity = static_cast<int>(records.size());
        s->play.units = grown;
    }
    int count = 0;
    SelSyllable(e, s->domain, records.data(), -1, s->units, &count);
    s->play.count = count;
    seg->run = cfg;
}

// The voices and the domain's libraries. A voice that does not load fails the start only
// without an English package. With one the engine starts voiceless: no rate and no codec tables,
// so its sessions end without audio.
int InitVoiceLib(TTSENGINE* e, SPEECHLIB* lib, int16_t* domainPrompt) {
    if (LoadSpeechLib(e, lib) != 0) {
        if (!e->enFile) return 4;
        *lib = SPEECHLIB{};
    }
    int format = formatForRate(static_cast<int>(lib->cnVoice.rate));
    if (e->enFile) {
        // the English embedded synthesiser belongs to the voice: without it English stays unspoken
        ENGEMB* synth = nullptr;
        if (EngEmb_Initial(e->enFile, &synth, e->enHeader, nullptr) != 0) {
            EngFE_Free(static_cast<ENGFE*>(e->english));
            e->english = nullptr;
            std::fclose(e->enFile);
            e->enFile = nullptr;
            e->handle.cfg.engMode = 2;
        } else {
            // the English voice's header (slot 3): its rate sets the wave format as the
            // Chinese one does
            uint32_t rate = 0;
            if (LoadHeaderVocLib(&lib->enVoice, e->enFile, pkg::rd32(e->enHeader + 28),
                                 pkg::rd32(e->enHeader + 32), &rate) == 0 &&
                formatForRate(static_cast<int>(rate)) != 0)
                format = formatForRate(static_cast<int>(rate));
        }
        lib->enSynth = synth;
    }
    e->handle.voiceRate = static_cast<uint16_t>(lib->cnVoice.rate);
    e->handle.cfg.waveFormat = static_cast<int16_t>(format);
    LoadDomainDataLib(e);
    // the domain prompts are used only when their library loads
    *domainPrompt = LoadDomainSpeechLib(e, &lib->domain) == 0 ? 1 : 0;
    return 0;
}

}  // namespace

int jTTSGetExtBufSize() {
    return static_cast<int>(sizeof(JTTSGLOBALDATA));
}

int jTTSInit(const char* cnPackage, const char* enPackage, const char* domainPackage,
             JTTS_HANDLE* outHandle, void* blockMemory) {
    if (outHandle) *outHandle = nullptr;
    if (!blockMemory) return 4;
    auto* g = static_cast<JTTSGLOBALDATA*>(blockMemory);
    std::memset(g, 0, sizeof *g);
    auto* e = new (std::nothrow) TTSENGINE{};
    if (!e) return 3;
    g->engine = e;
    defaultHandleData(&e->handle);
    auto fail = [&](int code) {
        destroyEngine(g);
        return code;
    };
    if (cnPackage) {
        e->cnFile = openPackage(cnPackage);
        if (!e->cnFile) return fail(4);
        if (std::fread(e->cnHeader, 1, sizeof e->cnHeader, e->cnFile) != sizeof e->cnHeader)
            return fail(4);
    }
    if (enPackage && (e->enFile = openPackage(enPackage)) != nullptr) {
        e->handle.cfg.engMode = 0;
        if (std::fread(e->enHeader, 1, sizeof e->enHeader, e->enFile) != sizeof e->enHeader) {
            std::fclose(e->enFile);
            e->enFile = nullptr;
        }
    }
    if (!e->enFile) e->handle.cfg.engMode = 2;
    if (!e->cnFile) return fail(4);
    if (domainPackage && (e->dmFile = openPackage(domainPackage)) != nullptr) {
        if (std::fread(e->dmHeader, 1, sizeof e->dmHeader, e->dmFile) != sizeof e->dmHeader) {
            std::fclose(e->dmFile);
            e->dmFile = nullptr;
        }
    }
    e->generic = new (std::nothrow) GENERICLIB{};
    e->speech = new (std::nothrow) SPEECHLIB{};
    e->domainDict = new (std::nothrow) DICTIONARY{};
    if (!e->generic || !e->speech || !e->domainDict) return fail(3);
    if (LoadGenericLib(e) != 0) return fail(4);
    if (e->enFile) {
        int err = 0;
        e->english = EngFE_Initial(e->enFile, &err, e->enHeader, nullptr);
        if (!e->english) return fail(4);
    }
    g->initialised = 1;
    if (InitVoiceLib(e, e->speech, &e->handle.cfg.domainPrompt) != 0) {
        g->initialised = 0;
        return fail(4);
    }
    e->handle.initOk = 1;
    if (outHandle) *outHandle = g;
    return 0;
}

int jTTSSetParam(JTTS_HANDLE h, int param, int value) {
    TTSENGINE* e = engineOf(h);
    if (!e) return 8;
    TTSCFG& c = e->handle.cfg;
    auto inRange = [&](int lo, int hi) { return value >= lo && value <= hi; };
    switch (param) {
        case PARAM_CODEPAGE:
            if (value != 936 && value != 950 && value != 1200 && value != 1201 && value != 65001)
                return 8;
            c.codePage = static_cast<uint16_t>(value);
            return 0;
        case PARAM_PITCH:
            if (!inRange(0, 1000)) return 8;
            c.pitch = static_cast<int16_t>(value);
            return 0;
        case PARAM_VOLUME:
            if (!inRange(0, 1000)) return 8;
            c.volume = static_cast<int16_t>(value);
            return 0;
        case PARAM_SPEED:
            if (!inRange(0, 1000)) return 8;
            c.speed = static_cast<int16_t>(value);
            return 0;
        case PARAM_PUNCTUATION:
            if (!inRange(0, 3)) return 8;
            c.puncMode = static_cast<int16_t>(value);
            return 0;
        case PARAM_DIGIT:
            if (!inRange(0, 3)) return 8;
            c.digitMode = static_cast<int16_t>(value);
            return 0;
        case PARAM_ENGLISH:
            if (!inRange(0, 2)) return 8;
            c.engMode = static_cast<int16_t>(value);
            return 0;
        case PARAM_TAG:
            if (!inRange(0, 3)) return 8;
            c.tagMode = static_cast<uint16_t>(value);
            return 0;
        case PARAM_WAVEFORMAT:
            if (!inRange(0, 14)) return 8;
            c.waveFormat = static_cast<int16_t>(value);
            return 0;
        default:
            return 8;
    }
}

int jTTSSessionStart(JTTS_HANDLE h, const char* text) {
    if (!h) return 8;
    JTTSGLOBALDATA* g = block(h);
    TTSENGINE* e = g->engine;
    if (!g->initialised || !e) return 2;
    if (!text) return 8;
    JTTSHANDLEDATA& hd = e->handle;
    hd.current = nullptr;
    JTTSSESSIONDATA& s = hd.session;
    s = JTTSSESSIONDATA{};
    s.magic = kSessionMagic;
    s.endMarker = -1;
    TEXTSEGMENT* seg = nullptr;
    int r = ConvertTextToSegment(text, hd.cfg, &seg);
    if (r != 0) {
        s = JTTSSESSIONDATA{};
        return r;
    }
    s.first = s.current = seg;
    hd.current = &s;
    // the engine core's session
    int cp = seg->def.codePage;
    if (cp != 936 && cp != 950 && cp != 1200 && cp != 1201 && cp != 65001) return 0;
    auto* es = static_cast<TTSENGINESESSION*>(std::calloc(1, sizeof(TTSENGINESESSION)));
    if (!es) return 0;
    es->units = static_cast<SYLINFO*>(std::calloc(kSentenceUnits, sizeof(SYLINFO)));
    es->play.coded = static_cast<uint8_t*>(std::malloc(kPlayBufferBytes));
    es->play.samples = static_cast<int16_t*>(std::malloc(kPlayBufferBytes));
    if (!es->units || !es->play.coded || !es->play.samples) {
        releaseEngineSession(es);
        return 0;
    }
    es->unitCapacity = kSentenceUnits;
    es->magic = kSessionMagic;
    es->segment = seg;
    es->domain = seg->domain;
    es->tagCursor = seg->tags;
    es->play.units = es->units;
    es->play.capacity = kPlayBufferBytes;
    es->play.markPassed = -1;
    s.engine = es;
    return 0;
}

namespace {

// One step of the engine core: 6 with data, 0 when the segment is finished.
int coreGetData(TTSENGINE* e, TTSENGINESESSION* es, uint8_t* buffer, uint32_t* length) {
    PLAYSTATE& p = es->play;
    p.output = buffer;
    p.capacity = kPlayBufferBytes;
    p.writePos = 0;
    p.markLimit = 0;
    for (;;) {
        int r = jtTTS_GetDataSegment(e, &p);
        if (p.writePos > 0) {
            p.sentenceBytes += static_cast<uint32_t>(p.writePos);
            *length = std::min<uint32_t>(static_cast<uint32_t>(p.writePos), *length);
            return 6;
        }
        if (r == 1) continue;
        if (es->textPos >= es->segment->length) {
            *length = 0;
            return 0;
        }
        PlayText(e, es);
        if (es->error) {
            *length = 0;
            return es->error;
        }
        p.cursor = 0;
        p.markPassed = -1;
        p.sentenceBytes = 0;
    }
}

}  // namespace

int jTTSSessionGetData(JTTS_HANDLE h, void* buffer, uint32_t* length, int /*bufferIndex*/) {
    if (!h || !length) return 8;
    JTTSGLOBALDATA* g = block(h);
    TTSENGINE* e = g->engine;
    if (!e) return 8;
    JTTSSESSIONDATA* s = e->handle.current;
    if (!s || s->magic != kSessionMagic) return 8;
    if (!g->initialised) return 2;
    for (;;) {
        if (!s->current) {
            *length = 0;
            return 0;
        }
        TTSENGINESESSION* es = s->engine;
        if (!es || es->magic != kSessionMagic) return 9;
        if (*length == 0 || !buffer) return 8;
        // the engine prepares up to 4096 bytes at a time; what does not fit the caller's room is
        // kept and delivered first by the next pull
        uint32_t room = *length;
        int r = 6;
        if (es->carryLen == 0) {
            uint32_t want = kPlayBufferBytes;
            r = coreGetData(e, es, es->carry, &want);
            es->carryAt = 0;
            es->carryLen = r == 6 ? want : 0;
            // a sentence that ran out of memory ends the session with the engine's code
            if (r != 6 && r != 0) {
                *length = 0;
                return r;
            }
        }
        if (r == 6) {
            uint32_t give = std::min(es->carryLen, room);
            std::memcpy(buffer, es->carry + es->carryAt, give);
            es->carryAt += give;
            es->carryLen -= give;
            *length = give;
            if (es->textPos != s->lastPos) {
                s->lastPos = es->textPos;
                s->readPos = es->segment->start + es->textPos;
            }
            if (give > 0) return 6;
            continue;
        }
        // the segment is finished
        *length = 0;
        s->lastPos = 0;
        TEXTSEGMENT* done = s->current;
        TEXTSEGMENT* next = done->next;
        if (next) next->run = done->run;
        s->readPos = done->start + done->length;
        if (!next || next->base != done->base) {
            s->consumed += s->readPos;
            s->readPos = 0;
        }
        s->previous = done;
        s->current = next;
        if (!next) {
            s->endMarker = -1;
            return 0;
        }
    }
}

int jTTSSessionGetReadBytes(JTTS_HANDLE h, uint32_t* count) {
    TTSENGINE* e = engineOf(h);
    if (!e || !count) return 8;
    JTTSSESSIONDATA* s = e->handle.current;
    if (!s || s->magic != kSessionMagic) return 8;
    *count = static_cast<uint32_t>(s->consumed + s->readPos);
    return 0;
}

int jTTSSessionStop(JTTS_HANDLE h) {
    if (!h) return 8;
    JTTSGLOBALDATA* g = block(h);
    TTSENGINE* e = g->engine;
    if (!e) return 8;
    JTTSSESSIONDATA* s = e->handle.current;
    if (!s || s->magic != kSessionMagic) return 8;
    int r = 0;
    if (!g->initialised)
        r = 2;
    else if (!s->engine || s->engine->magic != kSessionMagic)
        r = 8;
    releaseEngineSession(s->engine);
    s->engine = nullptr;
    FreeTextSegments(s->first);
    s->first = s->current = s->previous = nullptr;
    s->magic = 0;
    e->handle.current = nullptr;
    return r;
}

int jTTSEnd(JTTS_HANDLE h) {
    if (!h) return 8;
    JTTSGLOBALDATA* g = block(h);
    if (!g->initialised || !g->engine) return 2;
    g->initialised = 0;
    destroyEngine(g);
    return 0;
}

namespace tts {

std::vector<int16_t> jtSpeakSamples(JTTS_HANDLE h, const std::string& utf8) {
    std::vector<int16_t> s;
    if (jTTSSessionStart(h, utf8.c_str()) != 0) return s;
    std::vector<uint8_t> buf(kPlayBufferBytes);
    for (;;) {
        uint32_t len = static_cast<uint32_t>(buf.size());
        if (jTTSSessionGetData(h, buf.data(), &len, 0) != 6) break;
        for (uint32_t i = 0; i + 1 < len; i += 2)
            s.push_back(static_cast<int16_t>(buf[i] | (buf[i + 1] << 8)));
    }
    jTTSSessionStop(h);
    return s;
}

}  // namespace tts
