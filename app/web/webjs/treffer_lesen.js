(function () { return JSON.stringify(null); })();
