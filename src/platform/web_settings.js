// The web backend's part before the program starts (emcc --pre-js). The rotation the page chose
// (Module.inarowOptions) is set in the data folder's properties.txt by appended lines, where a
// later line wins, before the process-wide initialisation reads that file. Put first in the
// list of tasks before the run, which run last to first, so that it runs after the data folder
// has been laid out.
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].unshift(function () {
  var options = Module['inarowOptions'];
  if (!options) return;
  var path = '/mnt/sdcard/Tarnok/properties.txt';
  var text = FS.analyzePath(path).exists ? FS.readFile(path, { encoding: 'utf8' }) : '';
  if (text !== '' && text[text.length - 1] !== '\n') text += '\n';
  text += 'P_ROT90: ' + (options.rotate90 ? 1 : 0) + '\nP_ROT180: ' + (options.rotate180 ? 1 : 0) + '\n';
  FS.writeFile(path, text);
});
