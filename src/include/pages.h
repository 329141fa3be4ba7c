// The pages the entry dispatches to. Each reads the request state and the registry, writes its
// frame and body to standard output and its diagnostics to standard error.
#pragma once

void printQueryResponse();        // package search
void printSpecialQueryResponse(); // "$..." queries
void printPackageData();          // binary package page
void printSourcePackageData();    // source package page
void printFileBrowser();          // file tree browser
void printInputForm();            // the search form
