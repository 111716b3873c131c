// Runs inside the loader before main: the data directory lives in IndexedDB (IDBFS). It is
// read in before the game starts, and written through after every file the game replaces
// (Module.sweetshopSync, called from the game) and at every pause. Writes that come while one
// is under way are gathered into the next.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('sweetshop-data');
  FS.syncfs(true, function (error) {
    if (error) console.error('sweetshop: the saved game could not be read from the browser: ' + error);
    removeRunDependency('sweetshop-data');
  });
});

(function () {
  var running = false;
  var again = false;
  var waiting = [];
  function run() {
    running = true;
    FS.syncfs(false, function (error) {
      running = false;
      if (error) console.error('sweetshop: the game could not be saved in the browser: ' + error);
      if (again) {
        again = false;
        run();
        return;
      }
      var done = waiting;
      waiting = [];
      done.forEach(function (resolve) { resolve(!error); });
    });
  }
  Module.sweetshopSync = function () {
    if (running) again = true;
    else run();
  };
  // Resolves (true when written) once everything replaced so far has reached IndexedDB.
  Module.sweetshopWhenSynced = function () {
    return new Promise(function (resolve) {
      waiting.push(resolve);
      Module.sweetshopSync();
    });
  };
})();
