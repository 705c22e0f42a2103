// Scrolls the element of one CSS selector into the middle of the view before the evidence
// picture is taken. A data way ("@…") or a rejected selector scrolls nothing. No result.
(function () {
  try {
    var el = document.querySelector(__SELEKTOR__);
    if (el) el.scrollIntoView({ block: 'center', inline: 'center' });
  } catch (e) {
    // left where it is
  }
})();
