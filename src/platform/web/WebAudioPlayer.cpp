// Web Audio through EM_JS (EM_ASM cannot take commas inside brackets). A buffer source cannot pause:
// pausing stops it and keeps the offset, resuming starts a new source there. decodeAudioData
// detaches the buffer it is given, so it gets a copy of the file's bytes.
#include "platform/web/WebAudioPlayer.h"

#include <emscripten.h>

// clang-format off
EM_JS(int, zorvane_audio_init, (), {
  var Ctx = window.AudioContext || window.webkitAudioContext;
  if (!Ctx) return 0;
  var A = Module.zorvaneAudio = {ctx: null, buffers: {}, waiting: {}, effects: {}, music: null,
                                 volume: 1, effectsPaused: false};
  try { A.ctx = new Ctx(); } catch (e) { return 0; }
  A.musicGain = A.ctx.createGain();
  A.musicGain.connect(A.ctx.destination);
  var resume = function() { if (A.ctx.state !== 'running') A.ctx.resume(); };
  ['touchend', 'mousedown', 'keydown'].forEach(function(type) {
    // Browsers hold a context suspended until the user acts. The listeners stay for good, so a
    // later suspension ends at the next input too, and capturing lets them run before a page
    // element can stop the event.
    window.addEventListener(type, resume, {capture: true, passive: true});
  });
  A.elapsed = function(s) {
    // Position in the file's own seconds: from offset 2, three context seconds at rate 1.5 give
    // 6.5, which a looping 4-second sound wraps to 2.5. A stopped sound answers its offset.
    var t = s.offset + (s.src ? (A.ctx.currentTime - s.startedAt) * s.rate : 0);
    var d = A.buffers[s.path] ? A.buffers[s.path].duration : 0;
    return s.loop && d > 0 ? t % d : t;
  };
  // Sound picked up where it was paused fades in, and every stop fades out, over a few
  // milliseconds: a wave cut mid-swing clicks.
  var FADE = 0.005;
  A.start = function(s, out) {
    var buf = A.buffers[s.path];
    // Not decoded yet or already sounding: false, and the record stays as it was. This lets
    // A.decode and the resume paths call start freely.
    if (!buf || s.src) return false;
    // A one-shot paused at or past its end has nothing left to play.
    if (!s.loop && s.offset >= buf.duration) return false;
    var now = A.ctx.currentTime;
    var src = A.ctx.createBufferSource();
    src.buffer = buf;
    src.loop = s.loop;
    src.playbackRate.value = s.rate;
    var fade = A.ctx.createGain();
    // Only a resumed sound fades in; one started from 0 keeps its full attack.
    if (s.offset > 0) {
      fade.gain.setValueAtTime(0, now);
      fade.gain.linearRampToValueAtTime(1, now + FADE);
    }
    src.connect(fade);
    fade.connect(out);
    src.start(0, s.offset);
    s.src = src;
    s.fade = fade;
    s.startedAt = now;
    // A halted source still reports its end, after s.src was cleared or given to a newer source.
    // The comparison ignores that late event, so a paused effect is not dropped as finished.
    src.onended = function() { if (s.src === src) { s.src = null; if (s.onended) s.onended(); } };
    return true;
  };
  A.halt = function(s) {
    // Halting twice is harmless: the second call returns before it can touch the saved offset.
    if (!s.src) return;
    // Must come before s.src is cleared, since A.elapsed counts running time only while there is a
    // source.
    s.offset = A.elapsed(s);
    var src = s.src, g = s.fade.gain, now = A.ctx.currentTime;
    s.src = null;
    g.cancelScheduledValues(now);
    // Pins the gain where it is now, so the fade out starts from there even when the fade in was
    // still under way.
    g.setValueAtTime(g.value, now);
    g.linearRampToValueAtTime(0, now + FADE);
    try { src.stop(now + FADE); } catch (e) {}
  };
  A.decode = function(path, bytes) {
    A.waiting[path] = true;
    var done = function(buf) {
      delete A.waiting[path];
      // Stored before the starts below, because A.start looks the buffer up by path.
      A.buffers[path] = buf;
      // Sounds still wanted now that they can be heard: the music and looping effects.
      var m = A.music;
      // Paused music is left alone; its resume calls A.start, which then finds the buffer.
      if (m && m.path === path && !m.paused) A.start(m, A.musicGain);
      for (var id in A.effects) {
        var e = A.effects[id];
        if (e.path === path && e.loop && !A.effectsPaused) A.start(e, e.gain);
      }
    };
    var fail = function() { delete A.waiting[path]; console.warn('cannot decode the sound ' + path); };
    var p = A.ctx.decodeAudioData(bytes, done, fail);
    // Where a promise is returned as well, its rejection is swallowed here, as fail has already
    // reported it.
    if (p && p.catch) p.catch(function() {});
  };
  return 1;
});

// Each call makes a fresh record from offset 0, after fading out the previous music. If the sound
// is not decoded yet, start does nothing and A.decode begins it later.
EM_JS(void, zorvane_music_play, (const char* path, int loop), {
  var A = Module.zorvaneAudio;
  if (A.music) A.halt(A.music);
  var p = UTF8ToString(path);
  A.music = {path: p, loop: !!loop, src: null, offset: 0, rate: 1, paused: false};
  A.start(A.music, A.musicGain);
});

// Volume (4) is set on the shared gain node, so it works with no music and carries over to the
// next. Rewind zeroes the offset after halt, because halt writes the current position there.
EM_JS(void, zorvane_music_control, (int what, float volume), {
  var A = Module.zorvaneAudio;
  var m = A.music;
  if (what === 4) { A.volume = volume; A.musicGain.gain.value = volume; return; }
  if (!m) return;
  if (what === 0) { A.halt(m); A.music = null; }                      // stop
  else if (what === 1) { A.halt(m); m.paused = true; }                  // pause
  else if (what === 2) { m.paused = false; A.start(m, A.musicGain); }   // resume
  else if (what === 3) { A.halt(m); m.offset = 0; m.paused = false; A.start(m, A.musicGain); }  // rewind
});

// decodeAudioData detaches what it is given: it gets a copy, never the heap.
EM_JS(void, zorvane_audio_decode, (const char* path, const unsigned char* bytes, int size), {
  Module.zorvaneAudio.decode(UTF8ToString(path), HEAPU8.slice(bytes, bytes + size).buffer);
});

// Drops only the stored buffer; a source already playing holds its own reference and sounds on.
EM_JS(void, zorvane_effect_unload, (const char* path), {
  var A = Module.zorvaneAudio;
  delete A.buffers[UTF8ToString(path)];
});

// Each effect has its own gain node, connected past musicGain, so music volume does not touch it.
// A pitch of 0 or less plays at rate 1.
EM_JS(void, zorvane_effect_play, (const char* path, unsigned id, int loop, float pitch, float gain), {
  var A = Module.zorvaneAudio;
  var p = UTF8ToString(path);
  var g = A.ctx.createGain();
  g.gain.value = gain;
  g.connect(A.ctx.destination);
  var e = {path: p, loop: !!loop, src: null, offset: 0, rate: pitch > 0 ? pitch : 1, gain: g};
  // A one-shot effect that cannot be heard now is over.
  if (!A.effectsPaused && A.start(e, g)) {
    A.effects[id] = e;
    e.onended = function() { if (!e.loop) delete A.effects[id]; };
  } else if (e.loop || A.effectsPaused) {
    // Kept though silent: a loop waits for its decoding or for resume, a one-shot asked for during
    // a pause waits for resume.
    A.effects[id] = e;
  }
});

EM_JS(void, zorvane_effect_control, (int what, unsigned id), {
  var A = Module.zorvaneAudio;
  if (what === 0) {  // stop one
    // May be missing, since a one-shot removes itself when it ends; stopping it then does nothing.
    var e = A.effects[id];
    if (e) { A.halt(e); delete A.effects[id]; }
  } else if (what === 1) {  // pause all
    // The flag also holds back effects played or decoded during the pause.
    A.effectsPaused = true;
    for (var k in A.effects) A.halt(A.effects[k]);
  } else if (what === 2) {  // resume all
    A.effectsPaused = false;
    // Each picks up at its saved offset; start passes over those not decoded.
    for (var k2 in A.effects) A.start(A.effects[k2], A.effects[k2].gain);
  }
});
// clang-format on

namespace platform::web {

// When the page gives no audio context, available_ stays false and calls go to
// RecordingAudioPlayer alone.
WebAudioPlayer::WebAudioPlayer(const engine::ResourceSource& resources) : resources_(resources) {
    available_ = zorvane_audio_init() != 0;
}

// The name enters requested_ before the read, so a file is read and decoded once until
// unloadEffect removes it, even if that read fails. The pointer returned is the argument's own and
// lives no longer than it.
const char* WebAudioPlayer::load(const std::string& file) {
    if (available_ && requested_.insert(file).second) {
        std::string bytes;
        // A missing sound plays as silence; the recording player has said so.
        if (resources_.read(file, bytes) && !bytes.empty())
            zorvane_audio_decode(file.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
    }
    return file.c_str();
}

// load runs while the arguments are made, so decoding has been asked for before the page is told
// to play.
void WebAudioPlayer::playBackgroundMusic(const std::string& file, bool loop) {
    RecordingAudioPlayer::playBackgroundMusic(file, loop);
    if (available_) zorvane_music_play(load(file), loop);
}

void WebAudioPlayer::stopBackgroundMusic() {
    RecordingAudioPlayer::stopBackgroundMusic();
    if (available_) zorvane_music_control(0, 0);
}

void WebAudioPlayer::pauseBackgroundMusic() {
    RecordingAudioPlayer::pauseBackgroundMusic();
    if (available_) zorvane_music_control(1, 0);
}

void WebAudioPlayer::resumeBackgroundMusic() {
    RecordingAudioPlayer::resumeBackgroundMusic();
    if (available_) zorvane_music_control(2, 0);
}

void WebAudioPlayer::rewindBackgroundMusic() {
    RecordingAudioPlayer::rewindBackgroundMusic();
    // Asked after the base call, so the page rewinds only if the base class counts the music as
    // started.
    if (available_ && musicStarted()) zorvane_music_control(3, 0);
}

void WebAudioPlayer::setBackgroundMusicVolume(float volume) {
    RecordingAudioPlayer::setBackgroundMusicVolume(volume);
    // Sends the volume the base class reports, not the argument, so page and record agree.
    if (available_) zorvane_music_control(4, getBackgroundMusicVolume());
}

void WebAudioPlayer::preloadEffect(const std::string& file) {
    RecordingAudioPlayer::preloadEffect(file);
    load(file);
}

// The base class gives the id, which is also the page's key for stopping the effect. Pan goes to
// the base class only.
unsigned WebAudioPlayer::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    const unsigned id = RecordingAudioPlayer::playEffect(file, loop, pitch, pan, gain);
    if (available_) zorvane_effect_play(load(file), id, loop, pitch, gain);
    return id;
}

void WebAudioPlayer::stopEffect(unsigned id) {
    RecordingAudioPlayer::stopEffect(id);
    if (available_) zorvane_effect_control(0, id);
}

void WebAudioPlayer::pauseAllEffects() {
    RecordingAudioPlayer::pauseAllEffects();
    if (available_) zorvane_effect_control(1, 0);
}

void WebAudioPlayer::resumeAllEffects() {
    RecordingAudioPlayer::resumeAllEffects();
    if (available_) zorvane_effect_control(2, 0);
}

void WebAudioPlayer::unloadEffect(const std::string& file) {
    RecordingAudioPlayer::unloadEffect(file);
    // Erasing the name lets a later load read and decode the file again; a file never requested
    // skips the page call.
    if (available_ && requested_.erase(file)) zorvane_effect_unload(file.c_str());
}

}  // namespace platform::web
