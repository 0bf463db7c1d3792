// The web tools and tests run on the node Debian ships (package.json's engines, which these rules read): this lint fails on
// any node API or syntax that node lacks. The page and its service worker run in browsers, not node.
import n from 'eslint-plugin-n';

export default [
  {ignores: ['node_modules/**', 'page.js', 'sw.js', 'shipped.js']},
  {
    files: ['**/*.mjs', '**/*.js'],
    plugins: {n},
    languageOptions: {ecmaVersion: 'latest', sourceType: 'module'},
    rules: {
      // node:test and fetch are marked experimental in node 18 but are there and work.
      'n/no-unsupported-features/node-builtins': ['error', {allowExperimental: true}],
      'n/no-unsupported-features/es-builtins': 'error',
      'n/no-unsupported-features/es-syntax': 'error',
    },
  },
];
