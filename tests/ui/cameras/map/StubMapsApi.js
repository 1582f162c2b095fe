// A stand-in for the map service's script, for tests: the calls the map page
// makes, recorded so a test can read them back through __mapStub.
var __mapStub = {
  map: null,
  polylines: [],
  markers: [],
  pans: [],
  domListeners: [],
  // Half the visible map's height and width in degrees; undefined until the
  // test says the map has drawn (the service reports no bounds before).
  visibleHalfSpan: undefined,

  fireDomLoad: function () {
    for (var i = 0; i < this.domListeners.length; i++) {
      this.domListeners[i]();
    }
  },

  state: function () {
    var poly = this.polylines[this.polylines.length - 1];
    var marker = this.markers[this.markers.length - 1];
    var path = [];
    if (poly) {
      for (var i = 0; i < poly.path.getLength(); i++) {
        path.push([poly.path.getAt(i).lat(), poly.path.getAt(i).lng()]);
      }
    }
    return {
      initialized: this.map !== null,
      zoom: this.map ? this.map.zoom : null,
      pans: this.pans.length,
      center: this.map ? [this.map.center.lat(), this.map.center.lng()] : null,
      polylines: this.polylines.length,
      trackOnMap: poly ? poly.map !== null : false,
      path: path,
      markerOnMap: marker ? marker.map !== null : false,
      marker: marker ? [marker.position.lat(), marker.position.lng()] : null
    };
  },

  // Shows the recorded state in the page, so a grab of the view shows it.
  render: function () {
    if (!this.map || !this.map.element || !this.map.element.style) {
      return;
    }
    var s = this.state();
    this.map.element.style.background = '#d8e8d0';
    this.map.element.style.font = '13px sans-serif';
    this.map.element.textContent = 'stub map | zoom ' + s.zoom +
        ' | marker ' + (s.marker ? s.marker[0].toFixed(6) + ', ' + s.marker[1].toFixed(6) : '-') +
        ' | track ' + s.path.length + ' points' + (s.trackOnMap ? '' : ' (off the map)');
  }
};

var google = { maps: {} };

(function (maps, stub) {
  function listenersOf(target) {
    if (!target.__listeners) {
      target.__listeners = {};
    }
    return target.__listeners;
  }

  maps.event = {
    addListener: function (target, name, handler) {
      var all = listenersOf(target);
      (all[name] = all[name] || []).push(handler);
    },
    addDomListener: function (target, name, handler) {
      if (name === 'load') {
        stub.domListeners.push(handler);
      }
      if (target && target.addEventListener) {
        target.addEventListener(name, handler);
      }
    },
    clearInstanceListeners: function (target) {
      target.__listeners = {};
    },
    trigger: function (target, name) {
      var handlers = listenersOf(target)[name] || [];
      for (var i = 0; i < handlers.length; i++) {
        handlers[i]();
      }
    }
  };

  maps.MapTypeId = { ROADMAP: 'roadmap' };
  maps.MapTypeControlStyle = { DROPDOWN_MENU: 2 };
  maps.Animation = { DROP: 2 };

  function LatLng(lat, lng) {
    this.latValue = Number(lat);
    this.lngValue = Number(lng);
  }
  LatLng.prototype.lat = function () { return this.latValue; };
  LatLng.prototype.lng = function () { return this.lngValue; };
  maps.LatLng = LatLng;

  function LatLngBounds(southWest, northEast) {
    this.sw = southWest;
    this.ne = northEast;
  }
  LatLngBounds.prototype.contains = function (p) {
    return p.lat() >= this.sw.lat() && p.lat() <= this.ne.lat() &&
           p.lng() >= this.sw.lng() && p.lng() <= this.ne.lng();
  };
  maps.LatLngBounds = LatLngBounds;

  function MVCArray() { this.items = []; }
  MVCArray.prototype.getLength = function () { return this.items.length; };
  MVCArray.prototype.getAt = function (i) { return this.items[i]; };
  MVCArray.prototype.push = function (x) { return this.items.push(x); };
  MVCArray.prototype.pop = function () { return this.items.pop(); };
  MVCArray.prototype.removeAt = function (i) { return this.items.splice(i, 1)[0]; };

  function Map(element, options) {
    this.element = element;
    this.options = options;
    this.zoom = options.zoom;
    this.center = options.center;
    stub.map = this;
  }
  Map.prototype.getZoom = function () { return this.zoom; };
  Map.prototype.setZoom = function (zoom) {
    this.zoom = zoom;
    maps.event.trigger(this, 'zoom_changed');
  };
  Map.prototype.panTo = function (p) {
    this.center = p;
    stub.pans.push(p);
  };
  Map.prototype.getBounds = function () {
    var h = stub.visibleHalfSpan;
    if (h === undefined) {
      return undefined;
    }
    var c = this.center;
    return new LatLngBounds(new LatLng(c.lat() - h, c.lng() - h), new LatLng(c.lat() + h, c.lng() + h));
  };
  maps.Map = Map;

  function Polyline(options) {
    this.options = options;
    this.path = new MVCArray();
    this.map = options.map || null;
    stub.polylines.push(this);
  }
  Polyline.prototype.getPath = function () { return this.path; };
  Polyline.prototype.setMap = function (m) { this.map = m || null; stub.render(); };
  Polyline.prototype.getMap = function () { return this.map; };
  maps.Polyline = Polyline;

  function Marker(options) {
    this.options = options;
    this.position = options.position;
    this.map = options.map || null;
    stub.markers.push(this);
  }
  Marker.prototype.setPosition = function (p) { this.position = p; stub.render(); };
  Marker.prototype.getPosition = function () { return this.position; };
  Marker.prototype.setMap = function (m) { this.map = m || null; };
  maps.Marker = Marker;
})(google.maps, __mapStub);
