#pragma once
// The archive manifest (tools/archive-manifest-format.txt) turned into chunk lists.
#include <memory>
#include <string>
#include <vector>

class TKXChunkList;

class TManifest {
 public:
  TManifest();
  ~TManifest();
  // Parses the manifest and reads every file it names; false with Error() set
  // (naming the manifest line) when anything is wrong.
  bool Load(const std::string& fileName);
  const std::string& Error() const { return m_Error; }
  std::vector<const TKXChunkList*> Lists() const;
  // Every file read, the manifest included (for the build's dependency file).
  const std::vector<std::string>& Inputs() const { return m_Inputs; }

 private:
  bool ParseLine(const std::vector<std::string>& tokens);
  bool ReadInput(const std::string& path, std::vector<unsigned char>& data);
  bool Fail(const std::string& text);

  std::vector<std::unique_ptr<TKXChunkList>> m_Lists;
  std::vector<std::string> m_Inputs;
  std::string m_Folder;
  std::string m_FileName;
  int m_nLine = 0;
  std::string m_Error;
};

// Splits a line into blank-separated tokens, double quotes grouping; false on
// an unterminated quote.
bool SplitManifestLine(const std::string& line, std::vector<std::string>& tokens);
