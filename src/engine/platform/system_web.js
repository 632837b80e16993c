// Runs before the game's main: the per-user folder (SDL's /libsdl/...) is kept in IndexedDB,
// so the settings and the play history survive a reload. The game starts once the stored copy
// has been read in.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('chomp-user-data');
  FS.syncfs(true, function (error) {
    if (error) console.warn('Chimera Chomp: the stored settings could not be read (' + error + '); starting with defaults');
    removeRunDependency('chomp-user-data');
  });
  // Asked once: a persisted store is not cleared when the phone runs short of space.
  if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
});

// One copy to IndexedDB at a time; a save during a copy asks for one more after it.
(function () {
  var copying = false, again = false;
  Module.chompPersistUserData = function () {
    if (copying) { again = true; return; }
    copying = true;
    FS.syncfs(false, function (error) {
      copying = false;
      if (error) console.warn('Chimera Chomp: the settings could not be stored (' + error + ')');
      if (Module.onUserDataPersisted) Module.onUserDataPersisted(!error);
      if (again) { again = false; Module.chompPersistUserData(); }
    });
  };
})();

// What the page tells the platform each frame (system_web.cpp): the size the canvas should
// draw at, and whether the game is in the background.
(function () {
  // Sharp on a 2x screen; a 3x phone draws at 2x, as 2.25 times the pixels cost more than they show.
  var maxRatio = 2;
  var page = Module.chompPage = {
    canvasWidth: 0,
    canvasHeight: 0,
    ratio: 1,
    hidden: typeof document !== 'undefined' && document.visibilityState === 'hidden',
    left: false,     // pagehide: the page is being left (or frozen in the back-forward cache)
    upright: false,  // the page says a phone is held upright and the game waits to be turned
    background: function () { return page.hidden || page.left || page.upright; },
    // Measures the canvas as laid out and asks for its backing store at the capped pixel ratio
    // (the game's frame takes the window's size, so it draws at the screen's pixels).
    measure: function () {
      var canvas = Module.canvas;
      if (!canvas) return;
      var r = canvas.getBoundingClientRect();
      if (r.width < 1 || r.height < 1) return;
      page.ratio = Math.min(window.devicePixelRatio || 1, maxRatio);
      page.canvasWidth = Math.round(r.width * page.ratio);
      page.canvasHeight = Math.round(r.height * page.ratio);
    },
  };
  if (typeof window === 'undefined') return;
  ['resize', 'orientationchange'].forEach(function (t) { window.addEventListener(t, page.measure); });
  if (window.visualViewport) window.visualViewport.addEventListener('resize', page.measure);
  if (window.ResizeObserver) {
    var observe = function () { if (Module.canvas) new ResizeObserver(page.measure).observe(Module.canvas); };
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', observe); else observe();
  }

  // Sound starts on the first gesture the browser counts as one (a touch counts at its end,
  // not its start), and again after the browser suspended it.
  var resumeAudio = function () {
    var sdl = Module.SDL2, ctx = sdl && sdl.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume().catch(function () {});
  };
  ['pointerup', 'touchend', 'keydown', 'click', 'mousedown'].forEach(function (t) {
    window.addEventListener(t, resumeAudio, true);
  });

  // A hidden page is the background: the game pauses under its main page and lets the device
  // go; it connects again on the return.
  // A hidden page gets no animation frames: a slow timer runs the game's frames there (the
  // browser slows it further; they draw nothing), until the animation frames come back.
  var hiddenFrames = 0;
  var follow = function () {
    page.hidden = document.visibilityState === 'hidden';
    if (page.hidden && !hiddenFrames && Module._chomp_hidden_frame) {
      Module._chomp_hidden_frame();  // the pause at once, while the page may still run
      hiddenFrames = setInterval(function () { Module._chomp_hidden_frame(); }, 100);
    } else if (!page.hidden && hiddenFrames) {
      clearInterval(hiddenFrames);
      hiddenFrames = 0;
    }
  };
  document.addEventListener('visibilitychange', follow);
  window.addEventListener('pageshow', function () { page.left = false; follow(); });
  window.addEventListener('pagehide', function () {
    page.left = true;
    // No frame may come after this one: the link goes now, and the game finds it gone on the return.
    var ble = Module.webBluetooth;
    if (ble) ble.releaseAll();
    if (Module.chompPersistUserData) Module.chompPersistUserData();
  });
})();
