// Tells the market comparison whether the view still shows the document it has just left.
// Before every navigation the document is marked with the number of the step that leaves it;
// when the page is handled, a document carrying the current step's number is the old one
// (the new address has not come yet), and reading it would credit its hits to the wrong
// retailer. Value: JSON true for the old document, false otherwise.
(function (verlassen, schritt) {
  if (verlassen) {
    window.__wkMarktVerlassen = schritt;
    return JSON.stringify(false);
  }
  return JSON.stringify(window.__wkMarktVerlassen === schritt);
})(VERLASSEN, SCHRITT)
