// The page scripts run in every page the games show, beside the pages' own
// scripts: plain browser scripts, no modules, nothing of ours in the page's
// globals but what the page script defines on purpose.
const js = require('@eslint/js');
const globals = require('globals');

// The movie script is served as its parts and its joining file inside one
// function: each part's one function is a name the others may use.
const movieParts = ['routeMovieRequests', 'movieSockets', 'relaySockets', 'moviePlayers', 'movieHandles'];
// The program fills these in before a page gets a script.
const filledIn = ['MORVANE_BASE', 'MORVANE_CONFIG', 'MORVANE_SELECTOR', 'MORVANE_VERSION', 'MORVANE_MOVIES',
                  'MORVANE_BRIDGE', 'MORVANE_RELAY', 'MORVANE_MAY_CONNECT'];
const readonly = (names) => Object.fromEntries(names.map((name) => [name, 'readonly']));

module.exports = [
  js.configs.recommended,
  {
    files: ['**/*.js'],
    languageOptions: {
      ecmaVersion: 2020,
      sourceType: 'script',
      globals: {...globals.browser, ...readonly(filledIn)},
    },
    rules: {
      // A failed feature test leaves the page as it was, on purpose.
      'no-empty': ['error', {allowEmptyCatch: true}],
      'no-unused-vars': ['error', {caughtErrors: 'none'}],
      'no-shadow': 'error',
      'no-implicit-globals': 'error',
      eqeqeq: 'error',
    },
  },
  {
    // The movie script's parts: each defines its one function for the joining file.
    files: ['**/movies/*.js', '**/FlashMovies.js'],
    languageOptions: {globals: readonly(movieParts)},
    rules: {
      'no-implicit-globals': 'off',
      'no-unused-vars': ['error', {caughtErrors: 'none', varsIgnorePattern: '^(' + movieParts.join('|') + ')$'}],
      'no-redeclare': ['error', {builtinGlobals: false}],
    },
  },
];
