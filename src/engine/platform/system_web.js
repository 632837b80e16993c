// Runs before the game's main: the per-user folder (SDL's /libsdl/...) is kept in IndexedDB,
// so the settings survive a reload. The game starts once the stored copy has been read in.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('chomp-user-data');
  FS.syncfs(true, function (error) {
    if (error) console.warn('Chimera Chomp: the stored settings could not be read (' + error + '); starting with defaults');
    removeRunDependency('chomp-user-data');
  });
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
