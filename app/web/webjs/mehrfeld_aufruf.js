// Reads the fields through __obMehrfeld, installed in this document just before; the reading
// orders are the only part of the reading that differs between sources. Without the reader
// the result is empty, which the caller takes as nothing read.
(function () {
  if (typeof window.__obMehrfeld !== 'function') return '';
  return window.__obMehrfeld(__DATEN__);
})();
