// Web Bluetooth for the game's central (web_bluetooth_central.cpp). Every promise and event of
// navigator.bluetooth ends as a record in its central's queue; the game takes the records in its
// frame (chomp_ble_next), so no game code runs inside a browser callback. Everything handed over
// is bounded there: texts are cut to the caller's buffer, bytes longer than it are only counted.
mergeInto(LibraryManager.library, {
  $ChompBle: {
    centrals: {},
    nextId: 1,
    // Kinds of records; the same numbers are in web_bluetooth_central.cpp.
    kind: { ready: 1, error: 2, found: 3, connected: 4, service: 5, characteristic: 6, data: 7,
            disconnected: 8, lost: 9, waiting: 10, note: 11, written: 12 },
    maxQueued: 4096,
    push: function (c, record) {
      if (c.queue.length < ChompBle.maxQueued) c.queue.push(record);
      else c.dropped++;
    },
    message: function (e) { return (e && e.message) ? String(e.message) : String(e); },
    key: function (service, characteristic) { return String(service).toLowerCase() + '/' + String(characteristic).toLowerCase(); },
    // The chooser needs a user gesture. Without one the request waits for the next: a click on
    // the game (its Connect button) or on the page's "Connect device" button.
    request: function (c) {
      c.pending = false;
      var options = { optionalServices: c.services.slice() };
      if (c.name) options.filters = [{ namePrefix: c.name }];
      else options.acceptAllDevices = true;
      var scan = c.scan;
      if (Module.onBluetoothChooser) Module.onBluetoothChooser(false);
      navigator.bluetooth.requestDevice(options).then(function (device) {
        if (c.closed || scan !== c.scan || c.stopped) return;
        c.device = device;
        device.addEventListener('gattserverdisconnected', function () {
          if (c.closed || c.device !== device) return;
          ChompBle.push(c, { kind: c.closing ? ChompBle.kind.disconnected : ChompBle.kind.lost, a: device.id });
          c.closing = false;
          c.chars = {};
        });
        ChompBle.push(c, { kind: ChompBle.kind.found, a: device.id, b: device.name || '' });
      }, function (e) {
        if (c.closed || scan !== c.scan) return;
        ChompBle.push(c, { kind: ChompBle.kind.error, a: 'No device chosen: ' + ChompBle.message(e) });
      });
    },
    hasGesture: function () {
      return !!(navigator.userActivation && navigator.userActivation.isActive);
    },
    // The page is being left: every link goes now, as no frame of the game may come after.
    releaseAll: function () {
      for (var id in ChompBle.centrals) {
        var c = ChompBle.centrals[id];
        if (c.device && c.device.gatt.connected) c.device.gatt.disconnect();
      }
    },
  },

  chomp_ble_available: function () {
    return (typeof navigator !== 'undefined' && navigator.bluetooth) ? 1 : 0;
  },

  chomp_ble_open__deps: ['$ChompBle'],
  chomp_ble_open: function () {
    var id = ChompBle.nextId++;
    ChompBle.centrals[id] = { queue: [], dropped: 0, device: null, chars: {}, listeners: [], name: '', services: [],
                              pending: false, scan: 0, stopped: false, closing: false, closed: false,
                              writes: Promise.resolve() };
    // For the page (its "Connect device" button) and for tests that feed the data characteristic.
    Module.webBluetooth = ChompBle;
    return id;
  },

  chomp_ble_close__deps: ['$ChompBle'],
  chomp_ble_close: function (id) {
    var c = ChompBle.centrals[id];
    if (!c) return;
    c.closed = true;
    if (c.device && c.device.gatt.connected) c.device.gatt.disconnect();
    delete ChompBle.centrals[id];
  },

  chomp_ble_initialize__deps: ['$ChompBle'],
  chomp_ble_initialize: function (id) {
    var c = ChompBle.centrals[id];
    if (!c) return;
    if (!navigator.bluetooth) {
      ChompBle.push(c, { kind: ChompBle.kind.error, a: 'This browser has no Web Bluetooth' });
      return;
    }
    navigator.bluetooth.getAvailability().then(function (available) {
      ChompBle.push(c, available ? { kind: ChompBle.kind.ready }
                                 : { kind: ChompBle.kind.error, a: 'No Bluetooth adapter is available' });
    }, function (e) {
      ChompBle.push(c, { kind: ChompBle.kind.error, a: 'Bluetooth is not available: ' + ChompBle.message(e) });
    });
  },

  chomp_ble_expect__deps: ['$ChompBle'],
  chomp_ble_expect: function (id, name, services) {
    var c = ChompBle.centrals[id];
    if (!c) return;
    c.name = UTF8ToString(name);
    c.services = UTF8ToString(services).split(',').filter(function (s) { return s.length > 0; })
                                            .map(function (s) { return s.toLowerCase(); });
  },

  chomp_ble_scan__deps: ['$ChompBle'],
  chomp_ble_scan: function (id) {
    var c = ChompBle.centrals[id];
    if (!c) return;
    c.scan++;
    c.stopped = false;
    if (c.device && !ChompBle.hasGesture()) {
      // A scan of the game's own (a reconnection after the background or a lost link) takes
      // the device the player chose before: the browser lets a page connect to it again
      // without its chooser. A Connect pressed by the player shows the chooser.
      ChompBle.push(c, { kind: ChompBle.kind.found, a: c.device.id, b: c.device.name || '' });
    } else if (ChompBle.hasGesture()) {
      ChompBle.request(c);
    } else {
      c.pending = true;
      ChompBle.push(c, { kind: ChompBle.kind.waiting });
      if (Module.onBluetoothChooser) Module.onBluetoothChooser(true);
    }
  },

  // Called by the frame: a request waiting for a gesture goes out once one is there.
  chomp_ble_poll_gesture__deps: ['$ChompBle'],
  chomp_ble_poll_gesture: function (id) {
    var c = ChompBle.centrals[id];
    if (c && c.pending && !c.stopped && ChompBle.hasGesture()) ChompBle.request(c);
  },

  chomp_ble_stop_scan__deps: ['$ChompBle'],
  chomp_ble_stop_scan: function (id) {
    var c = ChompBle.centrals[id];
    if (!c) return;
    c.stopped = true;
    if (c.pending && Module.onBluetoothChooser) Module.onBluetoothChooser(false);
    c.pending = false;
  },

  chomp_ble_connect__deps: ['$ChompBle'],
  chomp_ble_connect: function (id, address) {
    var c = ChompBle.centrals[id];
    if (!c) return;
    var wanted = UTF8ToString(address);
    var device = c.device;
    if (!device || device.id !== wanted) {
      ChompBle.push(c, { kind: ChompBle.kind.error, a: 'Cannot connect: no chosen device ' + wanted });
      return;
    }
    c.closing = false;
    device.gatt.connect().then(function (server) {
      if (c.closed || c.device !== device) return;
      ChompBle.push(c, { kind: ChompBle.kind.connected, a: device.id });
      return server.getPrimaryServices().then(function (services) {
        return Promise.all(services.map(function (service) {
          ChompBle.push(c, { kind: ChompBle.kind.service, a: service.uuid });
          return service.getCharacteristics().then(function (characteristics) {
            characteristics.forEach(function (ch) {
              c.chars[ChompBle.key(service.uuid, ch.uuid)] = ch;
              ChompBle.push(c, { kind: ChompBle.kind.characteristic, a: service.uuid, b: ch.uuid });
            });
          });
        }));
      });
    }).catch(function (e) {
      if (c.closed) return;
      ChompBle.push(c, { kind: ChompBle.kind.error, a: 'Cannot connect: ' + ChompBle.message(e) });
    });
  },

  chomp_ble_subscribe__deps: ['$ChompBle'],
  chomp_ble_subscribe: function (id, service, characteristic) {
    var c = ChompBle.centrals[id];
    if (!c) return;
    var key = ChompBle.key(UTF8ToString(service), UTF8ToString(characteristic));
    var ch = c.chars[key];
    if (!ch) {
      ChompBle.push(c, { kind: ChompBle.kind.note, a: 'Cannot subscribe: no characteristic ' + key });
      return;
    }
    var uuid = ch.uuid;
    var onValue = function (event) {
      var v = event.target.value;
      if (!v) return;
      ChompBle.push(c, { kind: ChompBle.kind.data, a: uuid, bytes: new Uint8Array(v.buffer, v.byteOffset, v.byteLength).slice() });
    };
    ch.addEventListener('characteristicvaluechanged', onValue);
    c.listeners.push(ch);
    ch.startNotifications().catch(function (e) {
      ChompBle.push(c, { kind: ChompBle.kind.note, a: 'Cannot start notifications: ' + ChompBle.message(e) });
    });
  },

  chomp_ble_write__deps: ['$ChompBle'],
  chomp_ble_write: function (id, service, characteristic, data, length) {
    var c = ChompBle.centrals[id];
    if (!c) return;
    var key = ChompBle.key(UTF8ToString(service), UTF8ToString(characteristic));
    var ch = c.chars[key];
    if (!ch) {
      ChompBle.push(c, { kind: ChompBle.kind.written, a: '', b: 'Cannot write: no characteristic ' + key });
      return;
    }
    var bytes = HEAPU8.slice(data, data + length);
    // One GATT operation at a time: Web Bluetooth refuses a write while another is under way.
    c.writes = c.writes.then(function () { return ch.writeValueWithoutResponse(bytes); }).then(function () {
      ChompBle.push(c, { kind: ChompBle.kind.written, a: ch.uuid, b: '' });
    }, function (e) {
      ChompBle.push(c, { kind: ChompBle.kind.written, a: ch.uuid, b: 'Write failed: ' + ChompBle.message(e) });
    });
  },

  chomp_ble_disconnect__deps: ['$ChompBle'],
  chomp_ble_disconnect: function (id, address) {
    var c = ChompBle.centrals[id];
    if (!c) return;
    var device = c.device;
    if (device && device.gatt.connected) {
      c.closing = true;
      device.gatt.disconnect();  // its gattserverdisconnected event reports it
    } else {
      ChompBle.push(c, { kind: ChompBle.kind.disconnected, a: UTF8ToString(address) });
    }
  },

  // The next record into the caller's buffers: its kind (0: none), texts `a` and `b` cut to
  // their sizes, the bytes copied when they fit (`bytesLength` is their whole count either way).
  chomp_ble_next__deps: ['$ChompBle'],
  chomp_ble_next: function (id, a, aSize, b, bSize, bytes, bytesSize, bytesLength) {
    var c = ChompBle.centrals[id];
    if (!c) return 0;
    if (c.dropped > 0) {
      var n = c.dropped;
      c.dropped = 0;
      stringToUTF8(n + ' Bluetooth reports dropped: the game did not take them in time', a, aSize);
      stringToUTF8('', b, bSize);
      HEAP32[bytesLength >> 2] = 0;
      return ChompBle.kind.note;
    }
    var r = c.queue.shift();
    if (!r) return 0;
    stringToUTF8(r.a === undefined ? '' : String(r.a), a, aSize);
    stringToUTF8(r.b === undefined ? '' : String(r.b), b, bSize);
    var data = r.bytes || new Uint8Array(0);
    HEAP32[bytesLength >> 2] = data.length;
    if (data.length <= bytesSize) HEAPU8.set(data, bytes);
    return r.kind;
  },
});
